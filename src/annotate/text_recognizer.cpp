#include "annotate/text_recognizer.h"

#include "foundation/l10n/l10n.h"

#include <mutex>

namespace pictavo {

namespace {

// Until start-up installs the recogniser, recognition says it is not available.
class UnavailableRecognizer final : public TextRecognizer {
 public:
  std::expected<std::vector<RecognizedTextLine>, QString> recognize(const QImage&, const QStringList&) override {
    return std::unexpected(L10n::notAvailable(QStringLiteral("Text recognition")));
  }
};

std::mutex& recognizerLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<TextRecognizer>& recognizerSlot() {
  static std::shared_ptr<TextRecognizer> recognizer = std::make_shared<UnavailableRecognizer>();
  return recognizer;
}

}  // namespace

std::shared_ptr<TextRecognizer> TextRecognizer::shared() {
  std::lock_guard guard(recognizerLock());
  return recognizerSlot();
}

void TextRecognizer::setShared(std::shared_ptr<TextRecognizer> recognizer) {
  std::lock_guard guard(recognizerLock());
  recognizerSlot() = std::move(recognizer);
}

}  // namespace pictavo
