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

}  // namespace
}  // namespace pictavo::display
