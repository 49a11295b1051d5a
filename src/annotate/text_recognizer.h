#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace pictavo {

// One recognised line of text. Boxes are normalised to the image (0...1), origin bottom-left, y up.
struct RecognizedTextLine {
  QString text;
  QRectF box;
  std::vector<QRectF> words;
};

// Text recognition as the highlighter asks for it: lines with their word boxes, synchronously on the calling
// thread. Text recognition installs the recogniser at start-up.
class TextRecognizer {
 public:
  // Language codes in priority order ("en-US", "zh-Hans"), and whether the recogniser detects the language.
  struct Languages {
    QStringList codes;
    bool detects = false;
    bool operator==(const Languages&) const = default;
  };

  virtual ~TextRecognizer() = default;
  virtual std::expected<std::vector<RecognizedTextLine>, QString> recognize(const QImage& image,
                                                                             const Languages& languages) = 0;

  // The installed recogniser; before start-up installs one, every call fails.
  static std::shared_ptr<TextRecognizer> shared();
  static void setShared(std::shared_ptr<TextRecognizer> recognizer);
  // The user's reading languages with detection, asked on the main thread; start-up installs the recogniser's
  // choice, and until then it is US English alone.
  static Languages preferredLanguages();
  static void setPreferredLanguages(std::function<Languages()> provider);
  static bool hasPreferredLanguages();
};

}  // namespace pictavo
