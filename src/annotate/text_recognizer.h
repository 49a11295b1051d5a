#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <expected>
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
  virtual ~TextRecognizer() = default;
  virtual std::expected<std::vector<RecognizedTextLine>, QString> recognize(const QImage& image,
                                                                             const QStringList& languages) = 0;

  // The installed recogniser; before start-up installs one, every call fails.
  static std::shared_ptr<TextRecognizer> shared();
  static void setShared(std::shared_ptr<TextRecognizer> recognizer);
};

}  // namespace pictavo
