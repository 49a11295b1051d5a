#include "foundation/theme/desktop_appearance.h"

#include "platform/paths/app_paths.h"

#include <QGuiApplication>
#include <QSettings>
#include <QStringList>

namespace pictavo {
namespace {

std::optional<QString> iniValue(const std::filesystem::path& file, const QString& key) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  const QSettings ini(QString::fromStdString(file.string()), QSettings::IniFormat);
  const QVariant value = ini.value(key);
  // A list when the value holds a comma ("Breeze, dark"): its parts as written.
  if (value.metaType().id() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
  if (!value.isValid()) return std::nullopt;
  return value.toString().trimmed();
}

bool iniSays(const std::filesystem::path& file, const QString& key, auto&& test) {
  const std::optional<QString> value = iniValue(file, key);
  return value && test(value->toLower());
}

std::optional<bool> gtkBoolean(const QString& text) {
  const QString lower = text.trimmed().toLower();
  if (lower == QLatin1String("true") || lower == QLatin1String("1")) return true;
  if (lower == QLatin1String("false") || lower == QLatin1String("0")) return false;
  return std::nullopt;
}

// "Adwaita-dark", "Breeze-Dark", "Yaru:dark", "Arc-Dark-solid", "BreezeDark".
bool namesDark(const QString& name) { return name.contains(QLatin1String("dark"), Qt::CaseInsensitive); }

const std::vector<const char*> gtkFolders{"gtk-4.0", "gtk-3.0"};

std::optional<bool> gtkSaysDark(const std::filesystem::path& configHome) {
  for (const char* folder : gtkFolders) {
    const std::filesystem::path file = configHome / folder / "settings.ini";
    if (const auto prefer = iniValue(file, QStringLiteral("Settings/gtk-application-prefer-dark-theme")))
      if (const std::optional<bool> dark = gtkBoolean(*prefer); dark && *dark) return true;
    if (const auto theme = iniValue(file, QStringLiteral("Settings/gtk-theme-name")); theme && !theme->isEmpty())
      return namesDark(*theme);
  }
  return std::nullopt;
}

std::optional<bool> gnomeSaysDark(const DesktopAppearance::Services& services) {
  if (services.gnomeColorScheme == QStringLiteral("prefer-dark")) return true;
  if (services.gnomeColorScheme == QStringLiteral("prefer-light")) return false;
  if (services.gnomeGtkTheme && !services.gnomeGtkTheme->isEmpty()) return namesDark(*services.gnomeGtkTheme);
  return std::nullopt;
}

std::optional<bool> kdeSaysDark(const std::filesystem::path& configHome) {
  const std::filesystem::path file = configHome / "kdeglobals";
  // The window colour itself when the scheme's colours are written out, else the scheme's name.
  if (const auto window = iniValue(file, QStringLiteral("Colors:Window/BackgroundNormal"))) {
    const QStringList parts = window->split(QLatin1Char(','));
    if (parts.size() >= 3) {
      const QColor colour(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt());
      if (colour.isValid()) return colour.lightness() < 128;
    }
  }
  // QSettings reads an ini file's [General] section as its top level.
  if (const auto scheme = iniValue(file, QStringLiteral("ColorScheme")); scheme && !scheme->isEmpty())
    return namesDark(*scheme);
  return std::nullopt;
}

bool animationsOff(const std::filesystem::path& configHome) {
  for (const char* folder : gtkFolders) {
    const auto enabled = iniValue(configHome / folder / "settings.ini", QStringLiteral("Settings/gtk-enable-animations"));
    if (enabled && gtkBoolean(*enabled) == false) return true;
  }
  return iniSays(configHome / "kdeglobals", QStringLiteral("KDE/AnimationDurationFactor"), [](const QString& text) {
    bool ok = false;
    const double factor = text.toDouble(&ok);
    return ok && factor == 0;
  });
}

}  // namespace

namespace DesktopAppearance {

SystemAppearance read(const Services& services, const QPalette& palette, const std::filesystem::path& configHome) {
  SystemAppearance appearance;
  std::optional<bool> dark;
  if (services.portalColorScheme == 1u) dark = true;
  else if (services.portalColorScheme == 2u) dark = false;
  if (!dark) dark = gtkSaysDark(configHome);
  if (!dark) dark = gnomeSaysDark(services);
  if (!dark) dark = kdeSaysDark(configHome);
  appearance.dark = dark.value_or(palette.color(QPalette::Window).lightness() < 128);
  appearance.reduceMotion = services.gnomeEnableAnimations == false || animationsOff(configHome);
  appearance.increaseContrast = services.gnomeHighContrast.value_or(false);
  return appearance;
}

std::filesystem::path configHome() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  return xdg.startsWith(QLatin1Char('/')) ? std::filesystem::path(xdg.toStdString()) : AppPaths::home() / ".config";
}

std::vector<std::filesystem::path> settingsFiles(const std::filesystem::path& configHome) {
  std::vector<std::filesystem::path> files;
  for (const char* folder : gtkFolders) files.push_back(configHome / folder / "settings.ini");
  files.push_back(configHome / "kdeglobals");
  return files;
}

bool apply(const Services& services) {
  const SystemAppearance now = read(services, QGuiApplication::palette(), configHome());
  if (now == SystemAppearance::current()) return false;
  SystemAppearance::setCurrent(now);
  return true;
}

}  // namespace DesktopAppearance
}  // namespace pictavo
