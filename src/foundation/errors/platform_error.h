#pragma once

#include "platform/files/file_ops.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace pictavo {

// An error as the error presentation sees it: a domain, a code, the sentence shown to the user, the file it
// concerns and the error that caused it. Other areas' errors convert to it when they are presented.
struct PlatformError {
  static constexpr const char* cocoaDomain = "NSCocoaErrorDomain";
  static constexpr const char* posixDomain = "NSPOSIXErrorDomain";
  // Qt Network's errors: the code is the QNetworkReply::NetworkError.
  static constexpr const char* networkDomain = "QtNetwork";
  static constexpr std::int64_t userCancelledCode = 3072;
  static constexpr std::int64_t fileWriteOutOfSpaceCode = 640;
  static constexpr std::int64_t fileReadCorruptFileCode = 259;

  QString domain;
  std::int64_t code = 0;
  QString description;
  std::optional<std::filesystem::path> url;
  std::shared_ptr<const PlatformError> underlying;

  static PlatformError posix(int code, const std::optional<std::filesystem::path>& url = std::nullopt);
  static PlatformError fromPosix(const PosixError& error);
  // A failed write of the user's `file`, whatever temporary sibling the call named: said of the file, or of its
  // folder when that is missing.
  static PlatformError writing(const PosixError& error, const std::filesystem::path& file);
  // The user cancelled (also: a clipboard write that a newer one made stale).
  static PlatformError userCancelled();
  // Not enough free space for a write to `url`.
  static PlatformError fileWriteOutOfSpace(const std::filesystem::path& url);
  // An error of another area, shown with its own sentence.
  static PlatformError other(QString domain, std::int64_t code, QString description);

  PlatformError causedBy(PlatformError cause) const;
  bool is(const char* errorDomain, std::int64_t errorCode) const { return domain == QLatin1StringView(errorDomain) && code == errorCode; }
  const QString& message() const { return description; }
};

// A failed system call as the presentation sees it: a full disk (ENOSPC) is the out-of-space file error, any
// other errno keeps the POSIX domain and its code.
PlatformError toPlatformError(const PosixError& error);

}  // namespace pictavo
