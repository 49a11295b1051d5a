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

// Text recognition as the highlighter (and later the recognition service) asks for it: lines with their
// word boxes, synchronously on the calling thread.
class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;
  virtual std::expected<std::vector<RecognizedTextLine>, QString> recognize(const QImage& image,
                                                                             const QStringList& languages) = 0;

  // The process-wide recogniser: Tesseract with the installed English data.
  static std::shared_ptr<TextRecognizer> shared();
};

}  // namespace pictavo
