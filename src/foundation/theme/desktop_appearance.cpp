#include "foundation/theme/desktop_appearance.h"

#include "platform/paths/app_paths.h"

#include <QGuiApplication>
#include <QSettings>

namespace pictavo {
namespace {

bool iniSays(const std::filesystem::path& file, const QString& key, auto&& test) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  const QSettings ini(QString::fromStdString(file.string()), QSettings::IniFormat);
  const QVariant value = ini.value(key);
  return value.isValid() && test(value.toString().trimmed().toLower());
}

bool animationsOff(const std::filesystem::path& configHome) {
  const auto gtkOff = [](const QString& text) { return text == QLatin1String("false") || text == QLatin1String("0"); };
  for (const char* folder : {"gtk-4.0", "gtk-3.0"}) {
    if (iniSays(configHome / folder / "settings.ini", QStringLiteral("Settings/gtk-enable-animations"), gtkOff)) return true;
  }
  return iniSays(configHome / "kdeglobals", QStringLiteral("KDE/AnimationDurationFactor"), [](const QString& text) {
    bool ok = false;
    const double factor = text.toDouble(&ok);
    return ok && factor == 0;
  });
}

}  // namespace

namespace DesktopAppearance {

SystemAppearance read(const QPalette& palette, const std::filesystem::path& configHome) {
  SystemAppearance appearance;
  appearance.dark = palette.color(QPalette::Window).lightness() < 128;
  appearance.reduceMotion = animationsOff(configHome);
  return appearance;
}

void apply() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  const std::filesystem::path configHome =
      xdg.startsWith(QLatin1Char('/')) ? std::filesystem::path(xdg.toStdString()) : AppPaths::home() / ".config";
  SystemAppearance::setCurrent(read(QGuiApplication::palette(), configHome));
}

}  // namespace DesktopAppearance
}  // namespace pictavo
