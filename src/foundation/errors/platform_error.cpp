#include "foundation/errors/platform_error.h"

#include "foundation/l10n/l10n.h"

#include <cerrno>
#include <cstring>

namespace pictavo {

namespace {

// What happened to the file and what to do, for the errors a user meets; the system's words for the rest.
QString posixSentence(int code, const std::optional<std::filesystem::path>& url) {
  const QString file = url ? QString::fromStdString(url->filename().string()) : QString();
  if (code == ENOSPC || code == EDQUOT)
    return L10n::localized(
        QStringLiteral("There isn't enough space to save it. Free up some space on the disk, then try again."));
  // A whole disk that can't be written to needs no file's name to be understood.
  if (code == EROFS && file.isEmpty())
    return L10n::localized(QStringLiteral("The disk can't be written to. Choose another place, then try again."));
  if (!file.isEmpty()) {
    if (code == EACCES || code == EPERM)
      return L10n::localized(QStringLiteral("Pictavo isn't allowed to use “%@”. Check its permissions, then try again."),
                             {file});
    if (code == EROFS)
      return L10n::localized(QStringLiteral("“%@” is on a disk that can't be written to. Choose another place, then "
                                            "try again."),
                             {file});
    if (code == ENOENT) return L10n::localized(QStringLiteral("“%@” is no longer there."), {file});
    if (code == ENOTDIR)
      return L10n::localized(QStringLiteral("Part of the path to “%@” is a file, not a folder."), {file});
  }
  return QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace

PlatformError PlatformError::posix(int code, const std::optional<std::filesystem::path>& url) {
  return {QString::fromLatin1(posixDomain), code, posixSentence(code, url), url, nullptr};
}

PlatformError PlatformError::fromPosix(const PosixError& error) {
  PlatformError made = posix(error.code, error.path.empty() ? std::nullopt : std::optional(error.path));
  // A file is only ever put over a file: a folder or a link under the chosen name is left alone.
  if (error.code == EEXIST && error.operation == "replace" && !error.path.empty())
    made.description = L10n::localized(
        QStringLiteral("“%@” is a folder or a link, so it can't be replaced. Choose another name, then try again."),
        {QString::fromStdString(error.path.filename().string())});
  return made;
}

PlatformError PlatformError::writing(const PosixError& error, const std::filesystem::path& file) {
  if (error.code == ENOENT && file.has_parent_path()) return posix(ENOENT, file.parent_path());
  return fromPosix({error.code, error.operation, file});
}

PlatformError PlatformError::userCancelled() {
  return {QString::fromLatin1(cocoaDomain), userCancelledCode,
          L10n::localized(QStringLiteral("The operation was cancelled.")), std::nullopt, nullptr};
}

PlatformError PlatformError::fileWriteOutOfSpace(const std::filesystem::path& url) {
  return {QString::fromLatin1(cocoaDomain), fileWriteOutOfSpaceCode,
          L10n::localized(QStringLiteral("The file couldn't be saved because there isn't enough space.")), url,
          nullptr};
}

PlatformError PlatformError::other(QString domain, std::int64_t code, QString description) {
  return {std::move(domain), code, std::move(description), std::nullopt, nullptr};
}

PlatformError PlatformError::causedBy(PlatformError cause) const {
  PlatformError wrapped = *this;
  wrapped.underlying = std::make_shared<const PlatformError>(std::move(cause));
  return wrapped;
}

PlatformError toPlatformError(const PosixError& error) {
  if (error.code == ENOSPC) return PlatformError::fileWriteOutOfSpace(error.path);
  return PlatformError::fromPosix(error);
}

}  // namespace pictavo
