#include "foundation/theme/desktop_appearance.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Services = DesktopAppearance::Services;

QPalette paletteWithWindow(QColor window) {
  QPalette palette;
  palette.setColor(QPalette::Window, window);
  return palette;
}

const QPalette lightPalette = paletteWithWindow(QColor(239, 239, 239));
const QPalette darkPalette = paletteWithWindow(QColor(30, 30, 32));

void write(const QTemporaryDir& config, const char* file, const char* contents) {
  if (!file) return;
  const fs::path path = fs::path(config.path().toStdString()) / file;
  fs::create_directories(path.parent_path());
  std::ofstream(path) << contents;
}

// Desktop settings to the scheme Pictavo draws in. The palette is light (no Qt platform theme) unless a row
// says otherwise: only the desktop's own settings make it dark.
TEST(DesktopAppearance, DarkFromTheDesktopsSettings) {
  struct Case {
    const char* what;
    Services services;
    const char* file;
    const char* contents;
    bool dark;
    const QPalette* palette = &lightPalette;
  };
  const char* gtk3 = "gtk-3.0/settings.ini";
  const Case cases[] = {
      {"nothing set", {}, nullptr, "", false},
      {"nothing set, a dark Qt palette", {}, nullptr, "", true, &darkPalette},
      {"portal: prefer dark", {.portalColorScheme = 1}, nullptr, "", true},
      {"portal: prefer light over a dark GTK theme", {.portalColorScheme = 2}, gtk3,
       "[Settings]\ngtk-theme-name=Adwaita-dark\n", false},
      {"portal: no preference, GTK prefers dark", {.portalColorScheme = 0}, gtk3,
       "[Settings]\ngtk-application-prefer-dark-theme=1\n", true},
      {"GTK prefers dark", {}, gtk3, "[Settings]\ngtk-application-prefer-dark-theme=true\n", true},
      {"GTK 4 prefers dark", {}, "gtk-4.0/settings.ini", "[Settings]\ngtk-application-prefer-dark-theme=true\n", true},
      {"GTK dark theme by name", {}, gtk3, "[Settings]\ngtk-theme-name=Arc-Dark\n", true},
      {"GTK light theme over a dark palette", {}, gtk3, "[Settings]\ngtk-theme-name=Adwaita\n", false, &darkPalette},
      {"GTK: no preference, light theme", {}, gtk3,
       "[Settings]\ngtk-application-prefer-dark-theme=0\ngtk-theme-name=Adwaita\n", false},
      {"GNOME prefers dark", {.gnomeColorScheme = QStringLiteral("prefer-dark")}, nullptr, "", true},
      {"GNOME default with a dark theme", {.gnomeColorScheme = QStringLiteral("default"), .gnomeGtkTheme = QStringLiteral("Yaru-dark")},
       nullptr, "", true},
      {"GNOME default with a light theme", {.gnomeColorScheme = QStringLiteral("default"), .gnomeGtkTheme = QStringLiteral("Adwaita")},
       nullptr, "", false},
      {"GTK's file before GNOME's settings", {.gnomeColorScheme = QStringLiteral("prefer-dark")}, gtk3,
       "[Settings]\ngtk-theme-name=Adwaita\n", false},
      {"KDE Breeze Dark", {}, "kdeglobals", "[General]\nColorScheme=BreezeDark\n", true},
      {"KDE Breeze", {}, "kdeglobals", "[General]\nColorScheme=BreezeLight\n", false},
      {"KDE's window colour", {}, "kdeglobals", "[General]\nColorScheme=Custom\n[Colors:Window]\nBackgroundNormal=35,38,41\n",
       true},
  };
  for (const Case& c : cases) {
    QTemporaryDir config;
    write(config, c.file, c.contents);
    EXPECT_EQ(DesktopAppearance::read(c.services, *c.palette, config.path().toStdString()).dark, c.dark) << c.what;
  }
}

TEST(DesktopAppearance, ReducedMotionFromTheDesktopsOwnFiles) {
  struct Case {
    const char* file;
    const char* contents;
    bool reduced;
  };
  const Case cases[] = {
      {"gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=false\n", true},
      {"gtk-4.0/settings.ini", "[Settings]\ngtk-enable-animations=0\n", true},
      {"gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=true\n", false},
      {"gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\n", false},
      {"kdeglobals", "[KDE]\nAnimationDurationFactor=0\n", true},
      {"kdeglobals", "[KDE]\nAnimationDurationFactor=0.5\n", false},
      {"kdeglobals", "[KDE]\nAnimationDurationFactor=slow\n", false},
  };
  for (const Case& c : cases) {
    QTemporaryDir config;
    write(config, c.file, c.contents);
    const SystemAppearance read = DesktopAppearance::read({}, lightPalette, config.path().toStdString());
    EXPECT_EQ(read.reduceMotion, c.reduced) << c.file << ": " << c.contents;
    EXPECT_FALSE(read.increaseContrast || read.reduceTransparency);
  }
}

TEST(DesktopAppearance, GNOMEsContrastAndMotionSwitches) {
  struct Case {
    const char* what;
    Services services;
    const char* file;
    const char* contents;
    bool increaseContrast;
    bool reduceMotion;
  };
  const char* gtk3 = "gtk-3.0/settings.ini";
  const Case cases[] = {
      {"high contrast on", {.gnomeHighContrast = true}, nullptr, "", true, false},
      {"high contrast off", {.gnomeHighContrast = false}, nullptr, "", false, false},
      {"animations off", {.gnomeEnableAnimations = false}, nullptr, "", false, true},
      {"animations on", {.gnomeEnableAnimations = true}, nullptr, "", false, false},
      {"both", {.gnomeEnableAnimations = false, .gnomeHighContrast = true}, nullptr, "", true, true},
      {"absent: GTK's file", {}, gtk3, "[Settings]\ngtk-enable-animations=false\n", false, true},
      {"absent: KDE's speed", {}, "kdeglobals", "[KDE]\nAnimationDurationFactor=0\n", false, true},
      {"absent: nothing", {}, nullptr, "", false, false},
  };
  for (const Case& c : cases) {
    QTemporaryDir config;
    write(config, c.file, c.contents);
    const SystemAppearance read = DesktopAppearance::read(c.services, lightPalette, config.path().toStdString());
    EXPECT_EQ(read.increaseContrast, c.increaseContrast) << c.what;
    EXPECT_EQ(read.reduceMotion, c.reduceMotion) << c.what;
    EXPECT_FALSE(read.reduceTransparency) << c.what;
  }
}

}  // namespace
}  // namespace pictavo
