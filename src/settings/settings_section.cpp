#include "settings/settings_section.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"

#include <array>

namespace pictavo::SettingsSections {
namespace {

struct Row {
  const char* name;
  const char* title;
  const char* subtitle;
  const char* symbol;
  std::uint32_t tint;  // 0: the theme's own colour (see tint())
};

constexpr std::array<Row, 9> rows = {{
    {"general", "General", "Language, startup and updates.", "gearshape.fill", 0x7E8AA3},
    {"capture", "Capture", "What happens after each capture, and how selecting works.", "viewfinder", 0},
    {"recording", "Video Recording", "Format, what appears on screen, sound and camera.", "video.fill", 0xE5484D},
    {"shortcuts", "Shortcuts", "Keys that capture or record from any app.", "command", 0x12A594},
    {"annotation", "Annotation", "Defaults for new marks and the Beautify background.", "pencil", 0xF2A23A},
    {"history", "History & Storage", "Where captures are saved and how long they are kept.", "archivebox.fill", 0},
    {"sharing", "Sharing", "Share links, and the links you've shared.", "link", 0x2F9BD8},
    {"permissions", "Permissions", "What Pictavo can access. Turn these on in your desktop's settings.", "shield.fill", 0x5B6170},
    {"automation", "Automation", "Let scripts, launchers and AI assistants start captures.",
     "chevron.left.forwardslash.chevron.right", 0x8B5CF6},
}};

const Row& row(SettingsSection section) { return rows[std::size_t(rawValue(section))]; }

}  // namespace

QString title(SettingsSection section) { return L10n::localized(QString::fromUtf8(row(section).title)); }
QString subtitle(SettingsSection section) { return L10n::localized(QString::fromUtf8(row(section).subtitle)); }
QString identifier(SettingsSection section) {
  return QStringLiteral("settings.section.") + QLatin1StringView(row(section).name);
}
QString pageIdentifier(SettingsSection section) {
  return QStringLiteral("settings.page.") + QLatin1StringView(row(section).name);
}
QString symbol(SettingsSection section) { return QString::fromLatin1(row(section).symbol); }

ThemeColor tint(SettingsSection section) {
  if (section == SettingsSection::capture) return Theme::accent();
  if (section == SettingsSection::history) return ThemeColor::fixed(QColor(24, 148, 73));
  return ThemeColor::fixed(QColor::fromRgb(row(section).tint));
}

std::optional<SettingsSection> fromIdentifier(const QString& identifier) {
  for (const SettingsSection section : allCases<SettingsSection>())
    if (SettingsSections::identifier(section) == identifier) return section;
  return std::nullopt;
}

}  // namespace pictavo::SettingsSections
