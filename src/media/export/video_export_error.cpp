#include "media/export/video_export_error.h"

#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"

#include <cerrno>

namespace pictavo {

QString VideoExportError::errorDescription() const {
  switch (kind) {
    case Kind::failed: return message;
    case Kind::cancelled: return L10n::localized(QStringLiteral("The export was cancelled."));
    case Kind::noVideo: return L10n::localized(QStringLiteral("This file has no video to export."));
    case Kind::wouldOverwriteSource:
      return L10n::localized(
          QStringLiteral("The export can't replace the original recording. Choose another name."));
    case Kind::busy:
      return L10n::localized(
          QStringLiteral("Another export of this recording is still running. Try again when it ends."));
  }
  return message;
}

VideoExportError VideoExportError::outOfSpace(const std::filesystem::path& folder) {
  const PlatformError full = PlatformError::fileWriteOutOfSpace(folder);
  return {Kind::failed, full.message(), full};
}

VideoExportError VideoExportError::system(int code, const std::filesystem::path& path) {
  if (code == ENOSPC || code == EDQUOT) return outOfSpace(path.parent_path());
  const PlatformError cause = PlatformError::posix(code, path);
  return {Kind::failed, cause.message(), cause};
}

PlatformError toPlatformError(const VideoExportError& error) {
  static_assert(int(VideoExportError::Kind::cancelled) == CaptureUI::videoExportCancelledCode);
  static_assert(int(VideoExportError::Kind::wouldOverwriteSource) == CaptureUI::videoExportWouldOverwriteSourceCode);
  const PlatformError presented = PlatformError::other(QString::fromLatin1(CaptureUI::videoExportErrorDomain),
                                                       std::int64_t(error.kind), error.errorDescription());
  return error.cause ? presented.causedBy(*error.cause) : presented;
}

}  // namespace pictavo
