#include "capture/store/capture_error.h"

#include "capture/store/store_text.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace pictavo {

QString CaptureError::message() const {
  switch (kind) {
    case Kind::folderUnavailable: {
      QString sentence = storeText("Pictavo can't write to “%@”. Choose another folder in Settings.");
      // A plain replacement: a "%" inside the path must come out unchanged.
      const qsizetype at = sentence.indexOf(QLatin1String("%@"));
      if (at >= 0) sentence.replace(at, 2, path);
      return sentence;
    }
    case Kind::invalidProject:
      return storeText("This Pictavo project can't be opened. Its format, version or image size isn't supported.");
    case Kind::imageUnavailable:
      return storeText("The image couldn't be read or rendered.");
    case Kind::captureFailed:
      return storeText("The screen couldn't be captured. Check screen capture permission and try again.");
    case Kind::permissionDenied:
      return storeText("Pictavo doesn't have screen capture permission.");
    case Kind::unavailable:
      return L10n::notAvailable(QStringLiteral("History"));
  }
  return {};
}

QString DecodingError::message() const {
  if (key.empty()) return QString::fromStdString("The data couldn't be read: " + detail);
  return QString::fromStdString("The data couldn't be read (\"" + key + "\"): " + detail);
}

namespace {

// The folder a failed write went into, for a write the file system refused; none for anything else.
std::optional<std::filesystem::path> refusedFolder(const PosixError& error) {
  static const std::string_view reads[] = {"open", "read", "stat", "list"};
  const bool read = std::find(std::begin(reads), std::end(reads), error.operation) != std::end(reads);
  const bool refused = error.code == EROFS || ((error.code == EACCES || error.code == EPERM) && !read);
  if (!refused || error.path.empty()) return std::nullopt;
  return error.path.parent_path();
}

}  // namespace

QString StoreError::message() const {
  if (const auto* failed = posix()) {
    // Said as the application says it elsewhere, never as the system call that failed.
    if (failed->code == ENOSPC)
      return L10n::localized(
          QStringLiteral("There isn't enough space to save it. Free up some space on the disk, then try again."));
    if (const auto folder = refusedFolder(*failed)) {
      QString sentence = storeText("Pictavo can't write to “%@”. Make the folder writable, then try again.");
      sentence.replace(sentence.indexOf(QLatin1String("%@")), 2, QString::fromStdString(folder->string()));
      return sentence;
    }
    return PlatformError::fromPosix(*failed).description;
  }
  return std::visit(
      [](const auto& error) -> QString {
        if constexpr (std::is_same_v<std::decay_t<decltype(error)>, PosixError>) return {};
        else return error.message();
      },
      value);
}

PlatformError toPlatformError(const CaptureError& error) {
  static_assert(int(CaptureError::Kind::imageUnavailable) == 2, "the encoder's image error shares this code");
  return PlatformError::other(QString::fromLatin1(CaptureUI::captureErrorDomain), std::int64_t(error.kind),
                              error.message());
}

PlatformError toPlatformError(const StoreError& error) {
  if (const auto* capture = error.capture()) return toPlatformError(*capture);
  if (const auto* posix = error.posix()) {
    PlatformError converted = toPlatformError(*posix);
    // The domain and code stay the system's; the sentence is the store's.
    if (!CaptureUI::isDiskFull(converted)) converted.description = error.message();
    return converted;
  }
  return PlatformError::other(QString::fromLatin1(PlatformError::cocoaDomain), PlatformError::fileReadCorruptFileCode,
                              error.message());
}

}  // namespace pictavo
