#include "annotate/text_recognizer.h"

#include "foundation/l10n/l10n.h"

#include <mutex>

namespace pictavo {

namespace {

// Until start-up installs the recogniser, recognition says it is not available.
class UnavailableRecognizer final : public TextRecognizer {
 public:
  std::expected<std::vector<RecognizedTextLine>, QString> recognize(const QImage&, const Languages&) override {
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

namespace {
std::function<TextRecognizer::Languages()>& languagesProvider() {
  static std::function<TextRecognizer::Languages()> provider;
  return provider;
}
}  // namespace

TextRecognizer::Languages TextRecognizer::preferredLanguages() {
  if (const auto& provider = languagesProvider()) return provider();
  return Languages{{QStringLiteral("en-US")}, false};
}

void TextRecognizer::setPreferredLanguages(std::function<Languages()> provider) {
  languagesProvider() = std::move(provider);
}

bool TextRecognizer::hasPreferredLanguages() { return bool(languagesProvider()); }

}  // namespace pictavo
