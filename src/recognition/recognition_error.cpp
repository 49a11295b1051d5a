#include "recognition/recognition_error.h"

#include "capture/store/capture_error.h"
#include "foundation/l10n/l10n.h"

namespace pictavo {

std::optional<QString> RecognitionError::message() const {
  switch (kind) {
    case Kind::stalled:
      return L10n::localized(
          QStringLiteral("Text recognition stopped responding. Quit and reopen Pictavo to read text again."));
    case Kind::notResponding:
      return L10n::localized(QStringLiteral("Text recognition stopped responding. Try again."));
    default:
      return std::nullopt;
  }
}

QString RecognitionError::errorDescription() const {
  if (auto sentence = message()) return *sentence;
  switch (kind) {
    case Kind::failed: return text;
    case Kind::imageUnavailable: return CaptureError::imageUnavailable().message();
    default: return L10n::localized(QStringLiteral("The operation was cancelled."));
  }
}

PlatformError toPlatformError(const RecognitionError& error) {
  if (error.isCancellation()) return PlatformError::userCancelled();
  return PlatformError::other(QString::fromLatin1(recognitionErrorDomain), std::int64_t(error.kind),
                              error.errorDescription());
}

}  // namespace pictavo
