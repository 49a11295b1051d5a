#pragma once

#include "capture/engine/recording/recording_models.h"
#include "foundation/settings/setting_key.h"
#include "recording/session/recording_last_source.h"

#include <filesystem>
#include <optional>

namespace pictavo {

class AppSettings;

// The recording settings: the standing options, the remembered source and the recordings folder.
namespace RecordingSettings {

SettingKey<RecordingOptions> makeOptionsKey();
SettingKey<std::optional<RecordingLastSource>> makeLastSourceKey();

// Read as JSON and repaired; written repaired. Announces each change.
inline const SettingKey<RecordingOptions> options = makeOptionsKey();
// Written without an announcement; none removes the key.
inline const SettingKey<std::optional<RecordingLastSource>> lastSource = makeLastSourceKey();
inline const SettingKey<std::optional<QString>> folderText = Setting::text("RecordingFolder");

RecordingOptions recordingOptions(const AppSettings& settings);
void setRecordingOptions(AppSettings& settings, const RecordingOptions& value);
std::optional<RecordingLastSource> recordingLastSource(const AppSettings& settings);
void setRecordingLastSource(AppSettings& settings, const std::optional<RecordingLastSource>& value);
// The stored folder ("~" expanded) when it is absolute, else "Orbeni" in the videos folder when that exists,
// else "Pictavo" there. Creates nothing.
std::filesystem::path recordingFolder(const AppSettings& settings);
// Stores the path exactly as given.
void setRecordingFolder(AppSettings& settings, const std::filesystem::path& folder);

}  // namespace RecordingSettings
}  // namespace pictavo
