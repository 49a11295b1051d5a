#pragma once

#include "capture/store/recording_library.h"

namespace pictavo {

// Files nothing, as `UnavailableRecordingEngine` records nothing: filing and storing an edit fail as
// unavailable, the edit asked for is the default one, and there is no media or events file to give.
class UnavailableRecordingLibrary final : public RecordingLibrary {
 public:
  std::expected<CaptureEntry, StoreError> addRecording(const Recording& recording, const QString& title,
                                                       const std::optional<QString>& app) override;
  std::optional<std::filesystem::path> mediaURL(const QUuid& id) const override;
  nlohmann::json videoEdit(const QUuid& id) const override;
  std::expected<void, StoreError> setVideoEdit(const nlohmann::json& edit, const QUuid& id) override;
  std::optional<nlohmann::json> recordingEvents(const QUuid& id) const override;
};

}  // namespace pictavo
