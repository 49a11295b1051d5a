#include "captions/recording_caption_library.h"

#include "capture/store/capture_store.h"
#include "foundation/errors/platform_error.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"

#include <system_error>

namespace pictavo {

std::optional<RecordingCaptions> CaptureStoreCaptionLibrary::captions(const QUuid& id) const {
  return RecordingCaptions::load(RecordingCaptions::fileURL(store_, id));
}

std::expected<void, CaptionError> CaptureStoreCaptionLibrary::setCaptions(
    const std::optional<RecordingCaptions>& captions, const QUuid& id) {
  const std::filesystem::path folder = store_.folderURL(id);
  std::error_code error;
  // The recording's folder went with the recording.
  if (!std::filesystem::is_directory(folder, error)) return std::unexpected(CaptionError{CaptionError::Kind::noRecording, {}});
  const std::filesystem::path file = RecordingCaptions::fileURL(store_, id);
  if (captions) {
    if (auto written = captions->write(file); !written) return written;
  } else if (!std::filesystem::remove(file, error) && error) {
    return std::unexpected(CaptionError::failed(PlatformError::posix(error.value(), file).message()));
  }
  // Observers hear it on the interface thread, also after a write from a background queue.
  const auto announce = [store = &store_, id] {
    NotificationCenter::defaultCenter().post(RecordingCaptions::changedNotification, QVariant::fromValue(store),
                                             {{QStringLiteral("id"), QVariant::fromValue(id)}});
  };
  if (MainQueue::isMainThread()) announce();
  else MainQueue::async(announce);
  return {};
}

}  // namespace pictavo
