// main() of every test executable. Each test runs in a process of its own (ctest runs them one by one), with
// HOME and the XDG folders pointing at a private temporary folder, so no test touches the user's files.
// PICTAVO_TEST_DISPLAY chooses the display: "offscreen" (default), "x11" (a private Xvfb), "wm" (Xvfb with a
// window manager) or "wayland" (a private headless Wayland desktop with the desktop portal).

#include "platform/testing/test_display.h"
#include "platform/testing/wayland_session.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

// Third-party libraries that keep process-wide allocations until exit, which are not ours to free: libdbus
// (Qt's X11 platform asks D-Bus about the desktop once), the HEVC encoder, fontconfig's caches, Qt's Wayland
// platform's protocol objects. The one list for every test executable: a test file must not define its own.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libx265.so\n"
         "leak:libfontconfig.so\n"
         "leak:libwayland-client.so\n";
}

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
  ::testing::InitGoogleMock(&argc, argv);
  if (listing) return RUN_ALL_TESTS();

  pictavo::testing::TemporaryHome home;
  std::optional<pictavo::testing::TestDisplay> display;
  std::optional<pictavo::testing::WaylandSession> wayland;
  // Tests started from a desktop session see only the session they start themselves.
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("XDG_SESSION_TYPE");
  const char* wanted = std::getenv("PICTAVO_TEST_DISPLAY");
  const std::string kind = wanted ? wanted : "offscreen";
  if (kind == "x11" || kind == "wm") {
    std::string error;
    auto started = pictavo::testing::TestDisplay::start({.windowManager = kind == "wm"}, &error);
    if (!started) {
      std::fprintf(stderr, "test display: %s\n", error.c_str());
      return 1;
    }
    display.emplace(std::move(*started));
    ::setenv("DISPLAY", display->name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else if (kind == "wayland") {
    std::string error;
    auto started = pictavo::testing::WaylandSession::start({}, &error);
    if (!started) {
      std::fprintf(stderr, "test session: %s\n", error.c_str());
      return 1;
    }
    wayland.emplace(std::move(*started));
    // As the application runs there: through XWayland.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  ::setenv("QT_ACCESSIBILITY", "0", 1);

  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
