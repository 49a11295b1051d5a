#include "capture/engine/recording/recording_sample.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

QString ScreenRecorderError::cannotEncode() { return L10n::localized(QStringLiteral("The video can't be encoded.")); }

QString ScreenRecorderError::message() const {
  switch (kind_) {
    case Kind::writer: return text_;
    case Kind::displayUnavailable:
      return L10n::localized(QStringLiteral("The display to record is no longer connected."));
    case Kind::lowDiskSpace:
      return L10n::localized(
          QStringLiteral("There is not enough free disk space to record. Free at least 1 GB and try again."));
    case Kind::noFrames: return L10n::localized(QStringLiteral("Nothing was recorded."));
    case Kind::cancelled: return L10n::localized(QStringLiteral("The recording was cancelled."));
  }
  return text_;
}

int AudioBuffer::frameCount() const {
  int bytes = 4;
  switch (format) {
    case SampleFormat::float32:
    case SampleFormat::int32: bytes = 4; break;
    case SampleFormat::int16: bytes = 2; break;
    case SampleFormat::float64: bytes = 8; break;
  }
  const int perFrame = bytes * std::max(channels, 1);
  return static_cast<int>(data.size() / static_cast<std::size_t>(perFrame));
}

}  // namespace pictavo
