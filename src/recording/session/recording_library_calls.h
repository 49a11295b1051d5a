#pragma once

#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/recording_models.h"
#include "capture/store/recording_library.h"
#include "media/scene/video_edit.h"

#include <QUuid>

#include <expected>
#include <optional>

namespace pictavo {

// Typed calls over the history's recording library, which keeps edits and events in their JSON forms.
namespace RecordingLibraryCalls {

RecordingLibrary::Recording recording(const RecordingResult& result);
// `startedAt`: the item's date when it is not now (a recording filed long after it was made).
std::expected<CaptureEntry, StoreError> addRecording(RecordingLibrary& library, const RecordingResult& result,
                                                     const QString& title, const std::optional<QString>& sourceApp,
                                                     const std::optional<QDateTime>& startedAt = std::nullopt);
// The stored edit; the empty edit when the item or its edit cannot be read.
VideoEdit videoEdit(const RecordingLibrary& library, const QUuid& id);
std::expected<void, StoreError> setVideoEdit(RecordingLibrary& library, const VideoEdit& edit, const QUuid& id);
std::optional<RecordingEvents> recordingEvents(const RecordingLibrary& library, const QUuid& id);

}  // namespace RecordingLibraryCalls

}  // namespace pictavo
