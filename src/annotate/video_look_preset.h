#pragma once

#include "annotate/appearance_preset.h"
#include "annotate/video_look.h"

#include <QString>

#include <expected>
#include <vector>

namespace pictavo {

class AppSettings;

// Named video looks kept for reuse, at most twelve, under "Orbeni.VideoLookPresets".
struct VideoLookPreset {
  static constexpr const char* settingsKey = "Orbeni.VideoLookPresets";

  QString name;
  VideoLook look;

  bool operator==(const VideoLookPreset&) const = default;

  static std::vector<VideoLookPreset> saved(const AppSettings& settings);
  // Writes the first twelve and posts "Orbeni.SettingsChanged" with the settings store. False when the write
  // failed: the error has been presented and the saved list is as it was.
  static bool store(AppSettings& settings, const std::vector<VideoLookPreset>& list);
  // Adds or replaces the entry of that name (moving it last); `full` for a thirteenth name. False when the write
  // failed (presented by `store`).
  static std::expected<bool, AppearancePresetError> save(AppSettings& settings, const VideoLook& look,
                                                        const QString& name);
};

}  // namespace pictavo
