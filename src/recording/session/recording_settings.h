#pragma once

#include "capture/engine/recording/recording_models.h"
#include "foundation/settings/setting_key.h"
#include "recording/session/recording_last_source.h"

#include <optional>

namespace pictavo {

class AppSettings;

// The recording settings: the standing options and the remembered source (the recordings folder is
// AppSettings::recordingFolder, read by the recording actions below).
namespace RecordingSettings {

SettingKey<RecordingOptions> makeOptionsKey();
SettingKey<std::optional<RecordingLastSource>> makeLastSourceKey();

// Read as JSON and repaired; written repaired. Announces each change.
inline const SettingKey<RecordingOptions> options = makeOptionsKey();
// Written without an announcement; none removes the key.
inline const SettingKey<std::optional<RecordingLastSource>> lastSource = makeLastSourceKey();

RecordingOptions recordingOptions(const AppSettings& settings);
void setRecordingOptions(AppSettings& settings, const RecordingOptions& value);
std::optional<RecordingLastSource> recordingLastSource(const AppSettings& settings);
void setRecordingLastSource(AppSettings& settings, const std::optional<RecordingLastSource>& value);

}  // namespace RecordingSettings
}  // namespace pictavo
