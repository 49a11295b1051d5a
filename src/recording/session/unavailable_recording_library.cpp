#include "recording/session/unavailable_recording_library.h"

namespace pictavo {

std::expected<CaptureEntry, StoreError> UnavailableRecordingLibrary::addRecording(const Recording&, const QString&,
                                                                                  const std::optional<QString>&) {
  return std::unexpected(StoreError(CaptureError::unavailable()));
}

std::optional<std::filesystem::path> UnavailableRecordingLibrary::mediaURL(const QUuid&) const { return std::nullopt; }

nlohmann::json UnavailableRecordingLibrary::videoEdit(const QUuid&) const { return defaultVideoEdit(); }

std::expected<void, StoreError> UnavailableRecordingLibrary::setVideoEdit(const nlohmann::json&, const QUuid&) {
  return std::unexpected(StoreError(CaptureError::unavailable()));
}

std::optional<nlohmann::json> UnavailableRecordingLibrary::recordingEvents(const QUuid&) const { return std::nullopt; }

}  // namespace pictavo
