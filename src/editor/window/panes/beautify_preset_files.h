#pragma once

#include "annotate/appearance_preset.h"

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace pictavo {

// Appearance preset files from the beautify pane: the save and open panels, with the file work in the
// background and failures through the error presenter.
namespace BeautifyPresetFiles {

using Imported = std::function<void(const AppearancePreset&)>;

// A save panel named after the preset; on OK the file is written in the background.
void exportPreset(const AppearancePreset& preset, QWidget* window);
// An open panel for preset and JSON files; on OK the file is loaded in the background and added to the saved
// presets, then `imported` runs and the toast "Preset imported" shows.
void chooseImport(QWidget* window, std::optional<AppearancePreset::Kind> kind, Imported imported);
// The import once a file is chosen.
void importFile(const std::filesystem::path& file, std::optional<AppearancePreset::Kind> kind, Imported imported);
// The export once a file is chosen.
void writeFile(const AppearancePreset& preset, const std::filesystem::path& file);

}  // namespace BeautifyPresetFiles
}  // namespace pictavo
