#pragma once

#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/recording_models.h"
#include "capture/store/recording_library.h"
#include "video/scene/video_edit.h"

#include <QUuid>

#include <expected>
#include <optional>

namespace pictavo {

// Typed calls over the history's recording library, which keeps edits and events in their JSON forms.
namespace RecordingLibraryCalls {

RecordingLibrary::Recording recording(const RecordingResult& result);
std::expected<CaptureEntry, StoreError> addRecording(RecordingLibrary& library, const RecordingResult& result,
                                                     const QString& title, const std::optional<QString>& sourceApp);
// The stored edit; the empty edit when the item or its edit cannot be read.
VideoEdit videoEdit(const RecordingLibrary& library, const QUuid& id);
std::expected<void, StoreError> setVideoEdit(RecordingLibrary& library, const VideoEdit& edit, const QUuid& id);
std::optional<RecordingEvents> recordingEvents(const RecordingLibrary& library, const QUuid& id);

}  // namespace RecordingLibraryCalls

// Files nothing: every change fails as unavailable, every question has no answer.
class UnavailableRecordingLibrary final : public RecordingLibrary {
 public:
  std::expected<CaptureEntry, StoreError> addRecording(const Recording&, const QString&,
                                                       const std::optional<QString>&) override {
    return std::unexpected(StoreError(CaptureError::unavailable()));
  }
  std::optional<std::filesystem::path> mediaURL(const QUuid&) const override { return std::nullopt; }
  nlohmann::json videoEdit(const QUuid&) const override { return defaultVideoEdit(); }
  std::expected<void, StoreError> setVideoEdit(const nlohmann::json&, const QUuid&) override {
    return std::unexpected(StoreError(CaptureError::unavailable()));
  }
  std::optional<nlohmann::json> recordingEvents(const QUuid&) const override { return std::nullopt; }
};

}  // namespace pictavo
