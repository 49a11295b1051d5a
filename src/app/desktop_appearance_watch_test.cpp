#include "app/desktop_appearance_watch.h"

#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// The desktop turns dark and back while Pictavo runs: the appearance follows its GTK settings file, written
// in place or replaced, in a folder made after the start.
TEST(DesktopAppearanceWatchTest, FollowsTheDesktopsSettingsAsTheyChange) {
  const fs::path file = DesktopAppearance::configHome() / "gtk-3.0" / "settings.ini";
  fs::remove_all(file.parent_path());
  DesktopAppearanceWatch::shared().start();
  ASSERT_FALSE(SystemAppearance::current().dark);

  fs::create_directories(file.parent_path());
  std::ofstream(file) << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
  EXPECT_TRUE(processEventsUntil([] { return SystemAppearance::current().dark; }));

  const fs::path replacement = file.parent_path() / "settings.ini.new";
  std::ofstream(replacement) << "[Settings]\ngtk-theme-name=Adwaita\n";
  fs::rename(replacement, file);
  EXPECT_TRUE(processEventsUntil([] { return !SystemAppearance::current().dark; }));

  std::ofstream(file) << "[Settings]\ngtk-theme-name=Adwaita-dark\n";
  EXPECT_TRUE(processEventsUntil([] { return SystemAppearance::current().dark; }));
}

}  // namespace
}  // namespace pictavo
