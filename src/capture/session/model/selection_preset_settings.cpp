#include "capture/session/model/selection_preset_settings.h"

#include <algorithm>

namespace pictavo {

namespace {

bool isCustomSize(const QString& text) {
  const auto preset = SelectionPreset::fromStoredValue(text);
  return preset && preset->kind() == SelectionPreset::Kind::size && !preset->isBuiltInSize();
}

}  // namespace

const SettingKey<SelectionPreset> selectionPresetSetting{
    QStringLiteral("SelectionPreset"), SelectionPreset::free(),
    [](const UserDefaults::Value& value) -> std::optional<SelectionPreset> {
      const auto text = SettingReadRules::text(value);
      return text ? SelectionPreset::fromStoredValue(*text) : std::nullopt;
    },
    [](const SelectionPreset& preset) -> std::optional<UserDefaults::Value> {
      return UserDefaults::Value{preset.storedValue()};
    },
    true};

const SettingKey<QStringList> customSelectionSizesSetting =
    Setting::textList(QStringLiteral("CustomSelectionSizes"), customSelectionSizeLimit, isCustomSize, false);

SelectionPreset selectionPreset(const AppSettings& settings) { return settings.value(selectionPresetSetting); }

void setSelectionPreset(AppSettings& settings, const SelectionPreset& preset) {
  settings.setValue(selectionPresetSetting, preset);
}

std::vector<SelectionPreset> customSelectionSizes(const AppSettings& settings) {
  std::vector<SelectionPreset> sizes;
  for (const QString& text : settings.value(customSelectionSizesSetting)) {
    sizes.push_back(*SelectionPreset::fromStoredValue(text));
  }
  return sizes;
}

void setCustomSelectionSizes(AppSettings& settings, const std::vector<SelectionPreset>& sizes) {
  QStringList texts;
  for (const auto& size : sizes) texts << size.storedValue();
  settings.setValue(customSelectionSizesSetting, texts);
}

void addCustomSelectionSize(AppSettings& settings, const SelectionPreset& size) {
  if (size.kind() != SelectionPreset::Kind::size || size.isBuiltInSize()) return;
  std::vector<SelectionPreset> sizes{size};
  for (const auto& stored : customSelectionSizes(settings)) {
    if (stored != size) sizes.push_back(stored);
  }
  setCustomSelectionSizes(settings, sizes);
}

}  // namespace pictavo
