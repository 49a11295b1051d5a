#include "platform/display/qt_platform_choice.h"
#include "platform/display/session_kind.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo::display {
namespace {

void setOrUnset(const char* name, const char* value) {
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

TEST(SessionKindTest, FollowsTheSessionTypeBeforeTheWaylandSocket) {
  struct Case {
    const char* sessionType;
    const char* waylandDisplay;
    SessionKind expected;
  };
  const Case cases[] = {
      {"wayland", nullptr, SessionKind::wayland},
      {"x11", "wayland-0", SessionKind::x11},  // an X11 session with a nested compositor running
      {nullptr, "wayland-0", SessionKind::wayland},
      {"tty", "wayland-1", SessionKind::wayland},
      {nullptr, "", SessionKind::x11},
      {nullptr, nullptr, SessionKind::x11},
  };
  for (const Case& c : cases) {
    setOrUnset("XDG_SESSION_TYPE", c.sessionType);
    setOrUnset("WAYLAND_DISPLAY", c.waylandDisplay);
    EXPECT_EQ(sessionKind(), c.expected) << (c.sessionType ? c.sessionType : "-") << " "
                                         << (c.waylandDisplay ? c.waylandDisplay : "-");
  }
}

TEST(QtPlatformChoiceTest, XWaylandWhenTheSessionHasItAndTheUserChoseNothing) {
  struct Case {
    const char* what;
    const char* sessionType;
    const char* x11Display;
    const char* chosen;
    const char* expected;
  };
  const Case cases[] = {
      {"Wayland with XWayland", "wayland", ":0", nullptr, "xcb"},
      {"Wayland without XWayland", "wayland", nullptr, nullptr, nullptr},
      {"the user's choice stands", "wayland", ":0", "wayland", "wayland"},
      {"X11 is left to Qt", "x11", ":0", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    setOrUnset("XDG_SESSION_TYPE", c.sessionType);
    setOrUnset("DISPLAY", c.x11Display);
    setOrUnset("QT_QPA_PLATFORM", c.chosen);
    chooseQtPlatform();
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    EXPECT_STREQ(platform, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace pictavo::display
