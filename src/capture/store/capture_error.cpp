#include "capture/store/capture_error.h"

#include "capture/store/store_text.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"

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

QString StoreError::message() const {
  return std::visit(
      [](const auto& error) -> QString {
        using T = std::decay_t<decltype(error)>;
        if constexpr (std::is_same_v<T, PosixError>)
          return QString::fromStdString(error.message());
        else
          return error.message();
      },
      value);
}

PlatformError toPlatformError(const CaptureError& error) {
  static_assert(int(CaptureError::Kind::imageUnavailable) == 2, "the encoder's image error shares this code");
  return PlatformError::other(QString::fromLatin1(CaptureUI::captureErrorDomain), std::int64_t(error.kind), error.message());
}

PlatformError toPlatformError(const StoreError& error) {
  if (const auto* capture = error.capture()) return toPlatformError(*capture);
  if (const auto* posix = error.posix()) return toPlatformError(*posix);
  return PlatformError::other(QString::fromLatin1(PlatformError::cocoaDomain), PlatformError::fileReadCorruptFileCode,
                              error.message());
}

}  // namespace pictavo
