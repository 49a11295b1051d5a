#include "recording/session/recording_library_calls.h"

#include "platform/json/json_qt.h"

namespace pictavo::RecordingLibraryCalls {

namespace {
// The recorder's first edit: a handful of settings and the zooms it found, never deep.
constexpr json::ParseLimits editLimits{.depth = 16, .values = 250'000};
}  // namespace

RecordingLibrary::Recording recording(const RecordingResult& result) {
  RecordingLibrary::Recording r;
  r.fileURL = result.fileURL;
  r.duration = result.duration;
  r.pixelSize = result.pixelSize;
  r.hasMicrophone = result.hasMicrophone;
  r.hasSystemAudio = result.hasSystemAudio;
  r.eventsURL = result.eventsURL;
  if (result.edit) {
    const QByteArray& text = *result.edit;
    json::Json edit = json::parseOrDiscarded(std::string_view(text.constData(), std::size_t(text.size())), editLimits);
    if (!edit.is_discarded() && edit.is_object()) r.edit = std::move(edit);
  }
  r.cameraURL = result.cameraURL;
  return r;
}

std::expected<CaptureEntry, StoreError> addRecording(RecordingLibrary& library, const RecordingResult& result,
                                                     const QString& title, const std::optional<QString>& sourceApp,
                                                     const std::optional<QDateTime>& startedAt) {
  RecordingLibrary::Recording filed = recording(result);
  filed.createdAt = startedAt;
  return library.addRecording(filed, title, sourceApp);
}

VideoEdit videoEdit(const RecordingLibrary& library, const QUuid& id) {
  return VideoEdit::fromJson(library.videoEdit(id)).value_or(VideoEdit{});
}

std::expected<void, StoreError> setVideoEdit(RecordingLibrary& library, const VideoEdit& edit, const QUuid& id) {
  return library.setVideoEdit(edit.toJson(), id);
}

std::optional<RecordingEvents> recordingEvents(const RecordingLibrary& library, const QUuid& id) {
  const auto json = library.recordingEvents(id);
  if (!json) return std::nullopt;
  return RecordingEvents::fromJson(*json);
}

}  // namespace pictavo::RecordingLibraryCalls
