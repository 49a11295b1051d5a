#include "annotate/text_recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <mutex>

namespace pictavo {

namespace {

// Tesseract's engine is not safe across threads; one engine serves calls one at a time.
class TesseractRecognizer final : public TextRecognizer {
 public:
  std::expected<std::vector<RecognizedTextLine>, QString> recognize(const QImage& image,
                                                                     const QStringList& languages) override {
    if (image.isNull()) return std::unexpected(QStringLiteral("no image"));
    std::lock_guard lock(mutex_);
    const QString wanted = languages.isEmpty() ? QStringLiteral("eng") : languages.join(QLatin1Char('+'));
    if (!engine_ || wanted != loaded_) {
      engine_ = std::make_unique<tesseract::TessBaseAPI>();
      if (engine_->Init(nullptr, wanted.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        engine_.reset();
        return std::unexpected(QStringLiteral("the text recogniser could not start"));
      }
      loaded_ = wanted;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const double w = rgb.width(), h = rgb.height();
    engine_->SetPageSegMode(tesseract::PSM_AUTO);
    engine_->SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
    if (engine_->Recognize(nullptr) != 0) return std::unexpected(QStringLiteral("recognition failed"));
    auto normalised = [&](int left, int top, int right, int bottom) {
      return QRectF(left / w, (h - bottom) / h, (right - left) / w, (bottom - top) / h);
    };
    std::vector<RecognizedTextLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(engine_->GetIterator());
    if (!it) return lines;
    do {
      int l = 0, t = 0, r = 0, b = 0;
      if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b)) continue;
      RecognizedTextLine line;
      line.box = normalised(l, t, r, b);
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      line.text = text ? QString::fromUtf8(text.get()).trimmed() : QString();
      do {
        if (it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) line.words.push_back(normalised(l, t, r, b));
        if (it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD)) break;
      } while (it->Next(tesseract::RIL_WORD));
      if (!line.text.isEmpty()) lines.push_back(std::move(line));
    } while (it->Next(tesseract::RIL_TEXTLINE));
    engine_->Clear();
    return lines;
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<tesseract::TessBaseAPI> engine_;
  QString loaded_;
};

}  // namespace

std::shared_ptr<TextRecognizer> TextRecognizer::shared() {
  static std::shared_ptr<TextRecognizer> recognizer = [] {
    // Tesseract keeps its loaded models in a cache of its own that is created on first use. Creating it
    // before this recogniser makes it outlive the recogniser, so the engine is torn down first at exit.
    tesseract::TessBaseAPI warmUp;
    warmUp.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY);
    warmUp.End();
    return std::shared_ptr<TextRecognizer>(std::make_shared<TesseractRecognizer>());
  }();
  return recognizer;
}

}  // namespace pictavo
