#include "sharing/share_error.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "sharing/sharing.h"

#include <QNetworkReply>

#include <limits>

namespace pictavo {

std::int64_t ShareError::minutesToWait(std::optional<std::int64_t> retryAfter) {
  const std::int64_t seconds = retryAfter.value_or(60);
  if (seconds <= 0) return 1;
  // Rounded up without overflow.
  return std::max<std::int64_t>(1, seconds / 60 + (seconds % 60 != 0 ? 1 : 0));
}

QString ShareError::message() const {
  const auto text = [](const char* english, const QList<L10nArgument>& arguments = {}) {
    return L10n::localized(QString::fromUtf8(english), arguments);
  };
  // The service the user agreed to upload to, as the consent named it.
  const QString service = Sharing::namedService();
  switch (kind) {
    case Kind::offline:
      return text("Couldn't reach %@. Check your internet connection and try again.", {service});
    case Kind::cancelled:
      return text("The upload was cancelled.");
    case Kind::invalidResponse:
      return text("%@ sent an answer Pictavo doesn't understand. Try again later.", {service});
    case Kind::fileUnavailable:
      return text("The file to share couldn't be read.");
    case Kind::timedOut:
      return text("The file to share took too long to prepare. Try again.");
    case Kind::keyringSilent:
      return text("The keyring didn't answer, so Pictavo couldn't read this link's key. Unlock the keyring and try "
                  "again.");
    case Kind::slowAnswer:
      return text("%@ answered too slowly, so Pictavo stopped waiting. Try again later.", {service});
    case Kind::refused:
      break;
  }
  if (code == QLatin1String("too_large") || code == QLatin1String("poster_too_large"))
    return text("This file is too big to share with a link. The limit is %@.", {Format::bytes(limit.value_or(0))});
  if (code == QLatin1String("unsupported_type")) return text("This kind of file can't be shared with a link.");
  const int minutes = int(std::min<std::int64_t>(minutesToWait(retryAfter), std::numeric_limits<int>::max()));
  if (code == QLatin1String("rate_limited"))
    return text("You've shared a lot in the last hour. Try again in %d min.", {minutes});
  if (code == QLatin1String("quota_exceeded")) return text("You've reached today's sharing limit. Try again tomorrow.");
  if (code == QLatin1String("busy") || code == QLatin1String("paused"))
    return text("Sharing is busy right now. Try again in %d min.", {minutes});
  if (code == QLatin1String("not_found")) return text("This link no longer exists. It may have expired.");
  if (code == QLatin1String("upload_expired"))
    return text("The upload took too long, so %@ stopped waiting for it. Try again on a faster connection.",
                {service});
  if (code == QLatin1String("forbidden"))
    return text("Pictavo no longer has this link's key, so it can't be changed here. It goes away when it expires.");
  if (status < 500) return text("%@ refused the upload (%@).", {service, code});
  return text("%@ couldn't take the upload right now. Try again later.", {service});
}

PlatformError toPlatformError(const ShareError& error) {
  if (error.kind == ShareError::Kind::cancelled) return PlatformError::userCancelled();
  // No answer in time, or none at all: the network's, as the error reports count them.
  if (error.kind == ShareError::Kind::offline)
    return PlatformError::other(QString::fromLatin1(PlatformError::networkDomain), QNetworkReply::UnknownNetworkError,
                                error.message());
  if (error.kind == ShareError::Kind::timedOut || error.kind == ShareError::Kind::slowAnswer)
    return PlatformError::other(QString::fromLatin1(PlatformError::networkDomain), QNetworkReply::TimeoutError,
                                error.message());
  return PlatformError::other(QString::fromLatin1(shareErrorDomain), std::int64_t(error.kind), error.message());
}

namespace Sharing {

bool isCancellation(const ShareFailure& failure) {
  if (const auto* share = std::get_if<ShareError>(&failure)) return share->kind == ShareError::Kind::cancelled;
  const auto& platform = std::get<PlatformError>(failure);
  return platform.is(CaptureUI::videoExportErrorDomain, CaptureUI::videoExportCancelledCode) ||
         platform.is(PlatformError::cocoaDomain, PlatformError::userCancelledCode);
}

QString sentence(const ShareFailure& failure) {
  if (const auto* share = std::get_if<ShareError>(&failure)) return share->message();
  return std::get<PlatformError>(failure).message();
}

bool isRetryable(const ShareFailure& failure) {
  if (const auto* platform = std::get_if<PlatformError>(&failure))
    return !platform->is(PlatformError::cocoaDomain, 4) && !platform->is(PlatformError::cocoaDomain, 260) &&
           !platform->is(PlatformError::posixDomain, ENOENT);
  const auto& share = std::get<ShareError>(failure);
  if (share.kind != ShareError::Kind::refused) return true;
  if (share.status >= 500) return true;
  return share.code == QLatin1String("rate_limited") || share.code == QLatin1String("upload_expired");
}

}  // namespace Sharing
}  // namespace pictavo
