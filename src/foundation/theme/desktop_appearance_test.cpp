#include "foundation/theme/desktop_appearance.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

TEST(DesktopAppearance, DarkFollowsThePalettesWindowColour) {
  QTemporaryDir config;
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(30, 30, 32));
  EXPECT_TRUE(DesktopAppearance::read(palette, config.path().toStdString()).dark);
  palette.setColor(QPalette::Window, QColor(239, 239, 239));
  const SystemAppearance light = DesktopAppearance::read(palette, config.path().toStdString());
  EXPECT_EQ(light, SystemAppearance{});  // nothing else is turned on by a bare desktop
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
    const fs::path file = fs::path(config.path().toStdString()) / c.file;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << c.contents;
    EXPECT_EQ(DesktopAppearance::read(QPalette(), config.path().toStdString()).reduceMotion, c.reduced)
        << c.file << ": " << c.contents;
  }
}

}  // namespace
}  // namespace pictavo
