#pragma once

#include "foundation/raw_value.h"
#include "foundation/theme/theme_color.h"

#include <QString>

#include <optional>

namespace pictavo {

// The nine sections of the settings window, in sidebar order.
enum class SettingsSection { general, capture, recording, shortcuts, annotation, history, sharing, permissions, automation };

template <>
struct RawValues<SettingsSection> {
  static constexpr auto entries = rawValueTable<SettingsSection, int>({
      {SettingsSection::general, 0},
      {SettingsSection::capture, 1},
      {SettingsSection::recording, 2},
      {SettingsSection::shortcuts, 3},
      {SettingsSection::annotation, 4},
      {SettingsSection::history, 5},
      {SettingsSection::sharing, 6},
      {SettingsSection::permissions, 7},
      {SettingsSection::automation, 8},
  });
};

namespace SettingsSections {

QString title(SettingsSection section);
QString subtitle(SettingsSection section);
// "settings.section.general": how callers name a section, and the "section" of the "settings_opened" event.
QString identifier(SettingsSection section);
// The section an identifier names; none for anything else.
std::optional<SettingsSection> fromIdentifier(const QString& identifier);
QString symbol(SettingsSection section);
ThemeColor tint(SettingsSection section);
// "settings.page.general".
QString pageIdentifier(SettingsSection section);

}  // namespace SettingsSections
}  // namespace pictavo
