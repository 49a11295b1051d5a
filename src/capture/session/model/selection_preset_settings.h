#pragma once

#include "capture/session/model/selection_preset.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/setting_key.h"

#include <vector>

namespace pictavo {

// "Orbeni.SelectionPreset": the last chosen preset; unreadable text reads as free.
extern const SettingKey<SelectionPreset> selectionPresetSetting;
// "Orbeni.CustomSelectionSizes": the user's own sizes, newest first, at most 6; built-in sizes, ratios and
// unreadable entries are skipped when read. Writing it announces nothing.
extern const SettingKey<QStringList> customSelectionSizesSetting;

inline constexpr int customSelectionSizeLimit = 6;

SelectionPreset selectionPreset(const AppSettings& settings);
void setSelectionPreset(AppSettings& settings, const SelectionPreset& preset);

std::vector<SelectionPreset> customSelectionSizes(const AppSettings& settings);
void setCustomSelectionSizes(AppSettings& settings, const std::vector<SelectionPreset>& sizes);
// Puts a size the user entered first (once); built-in sizes and non-sizes change nothing.
void addCustomSelectionSize(AppSettings& settings, const SelectionPreset& size);

}  // namespace pictavo
