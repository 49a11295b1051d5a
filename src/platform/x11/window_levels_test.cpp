#include "platform/x11/window_levels.h"

#include <gtest/gtest.h>

namespace pictavo::x11 {
namespace {

using display::BareDesktop;
using display::DisplayCapabilities;
using display::DisplayServer;
using display::Monitor;
using display::TopLevelWindow;
using display::WindowType;

struct LevelCase {
  const char* what;
  TopLevelWindow window;
  int level;
};

TopLevelWindow typed(WindowType type) {
  TopLevelWindow window;
  window.type = type;
  return window;
}

TEST(WindowLevelsTest, TypesAndStatesMapToLevels) {
  TopLevelWindow above;
  above.above = true;
  TopLevelWindow below;
  below.below = true;
  TopLevelWindow unmanaged;
  unmanaged.overrideRedirect = true;
  TopLevelWindow unmanagedTooltip = typed(WindowType::tooltip);
  unmanagedTooltip.overrideRedirect = true;
  TopLevelWindow aboveDock = typed(WindowType::dock);
  aboveDock.above = true;
  const LevelCase cases[] = {
      {"untyped", TopLevelWindow{}, WindowLevel::normal},
      {"normal", typed(WindowType::normal), WindowLevel::normal},
      {"dialog", typed(WindowType::dialog), WindowLevel::normal},
      {"desktop", typed(WindowType::desktop), WindowLevel::desktopIcon},
      {"dock", typed(WindowType::dock), WindowLevel::dock},
      {"dock kept above", aboveDock, WindowLevel::dock},
      {"notification", typed(WindowType::notification), WindowLevel::status},
      {"popup menu", typed(WindowType::popupMenu), WindowLevel::popUpMenu},
      {"tooltip", unmanagedTooltip, WindowLevel::help},
      {"kept above", above, WindowLevel::floating},
      {"kept below", below, WindowLevel::below},
      {"unmanaged without type", unmanaged, WindowLevel::popUpMenu},
  };
  for (const LevelCase& c : cases) EXPECT_EQ(windowLevel(c.window), c.level) << c.what;
}

TEST(WindowLevelsTest, LevelsKeepTheirOrder) {
  EXPECT_LT(WindowLevel::desktop, WindowLevel::desktopIcon);
  EXPECT_LT(WindowLevel::desktopIcon, WindowLevel::below);
  EXPECT_LT(WindowLevel::popUpMenu, WindowLevel::screenSaver);
}

}  // namespace
}  // namespace pictavo::x11
