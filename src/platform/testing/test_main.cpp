// main() of every test executable. Each test runs in a process of its own, with HOME, TMPDIR and the XDG folders
// pointing at a private temporary folder, so no test touches the user's files or sees another test's state. ctest
// runs an executable in shards (PICTAVO_TEST_SHARD="k/n"); a shard starts the executable and its display once and
// forks a child for each of its tests (ForkedTests). With --gtest_filter (or PICTAVO_TEST_IN_PROCESS=1) the chosen
// tests run in this one process instead, as a developer running one test by hand expects.
// PICTAVO_TEST_DISPLAY chooses the display: "offscreen" (default), "x11" (a private Xvfb), "wm" (Xvfb with a
// window manager) or "wayland" (a private headless Wayland desktop with the desktop portal).

#include "platform/sanitizer/leak_suppressions.h"
#include "platform/testing/forked_tests.h"
#include "platform/testing/shown_windows_closed.h"
#include "platform/testing/source_path.h"
#include "platform/testing/test_display.h"
#include "platform/testing/wayland_session.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

bool filteredByHand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_filter", 14) == 0) return true;
  }
  const char* inProcess = std::getenv("PICTAVO_TEST_IN_PROCESS");
  return std::getenv("GTEST_FILTER") || (inProcess && std::strcmp(inProcess, "1") == 0);
}

// With every test in one process on one display, a window a test left up would take a later test's clicks and
// cover its pictures, where a test of its own would have had a display of its own: it is named and hidden (not
// closed, which may ask a question of its own).
class WindowsLeftUp : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { shown_.emplace(); }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const QWidgetList left = shown_->now();
    if (left.isEmpty()) return;
    for (QWidget* window : left) window->hide();
    std::fprintf(stderr, "%s.%s left windows up:%s\n", test.test_suite_name(), test.name(),
                 pictavo::testing::WindowsShownSince::names(left).c_str());
    QCoreApplication::processEvents();
  }

 private:
  std::optional<pictavo::testing::WindowsShownSince> shown_;
};

int runTests(int argc, char** argv, bool sharedDisplay = false) {
  int rc = 0;
  {
    QApplication app(argc, argv);
    WindowsLeftUp windowsLeftUp;
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    if (sharedDisplay) listeners.Append(&windowsLeftUp);
    rc = RUN_ALL_TESTS();
    if (sharedDisplay) listeners.Release(&windowsLeftUp);
  }
  return rc;
}

int timeLimitSeconds() {
  const char* text = std::getenv("PICTAVO_TEST_TIME_LIMIT");
  const int seconds = text ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 240;
}

}  // namespace

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
  const bool inProcess = filteredByHand(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  if (listing) return RUN_ALL_TESTS();

  const char* wanted = std::getenv("PICTAVO_TEST_DISPLAY");
  const std::string kind = wanted ? wanted : "offscreen";
  std::optional<pictavo::testing::PrivateSystemTemporaryFolder> systemTemporary;
  if (kind == "wayland") {
    // The tests look for the built programs beside this one and for files in the checkout.
    std::error_code ignored;
    systemTemporary.emplace(std::vector<std::filesystem::path>{std::filesystem::read_symlink("/proc/self/exe", ignored),
                                                               std::filesystem::current_path(ignored),
                                                               pictavo::testsupport::checkoutFolder()});
    if (!systemTemporary->error().empty()) {
      std::fprintf(stderr, "test session: %s\n", systemTemporary->error().c_str());
      return 1;
    }
  }
  pictavo::testing::TemporaryHome home;
  std::optional<pictavo::testing::TestDisplay> display;
  std::optional<pictavo::testing::TestDisplay> spare;
  std::optional<pictavo::testing::WaylandSession> wayland;
  // Tests started from a desktop session see only the session they start themselves.
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("XDG_SESSION_TYPE");
  const auto newDisplay = [&]() -> std::optional<pictavo::testing::TestDisplay> {
    std::string error;
    auto started = pictavo::testing::TestDisplay::start({.windowManager = kind == "wm"}, &error);
    if (!started) std::fprintf(stderr, "test display: %s\n", error.c_str());
    return started;
  };
  const auto startDisplay = [&]() -> bool {
    display.reset();
    auto started = spare ? std::move(spare) : newDisplay();
    spare.reset();
    if (!started) return false;
    display.emplace(std::move(*started));
    ::setenv("DISPLAY", display->name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
  };
  const auto startDesktop = [&]() -> bool {
    if (wayland) {
      wayland.reset();
      // The last desktop's sockets and files would be taken for the next one's.
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(std::getenv("XDG_RUNTIME_DIR"), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    }
    std::string error;
    auto started = pictavo::testing::WaylandSession::start({}, &error);
    if (!started) {
      std::fprintf(stderr, "test session: %s\n", error.c_str());
      return false;
    }
    wayland.emplace(std::move(*started));
    // As the application runs there: through XWayland.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
  };
  if (kind == "x11" || kind == "wm") {
    if (!startDisplay()) return 1;
  } else if (kind == "wayland") {
    if (!startDesktop()) return 1;
  } else {
    ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  ::setenv("QT_ACCESSIBILITY", "0", 1);
  // Without a session bus libdbus tries to start one through X11 and reads its answer from a pipe that a child
  // started meanwhile may hold open, which hung Qt's accessibility bridge for good. A test without a bus of
  // its own gets none at once; one that needs a bus starts it.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  // Tesseract's OpenMP threads spin while they wait: with every core busy, a recognition that takes a second
  // alone took minutes. One thread each keeps the tests' recognitions as fast under load as alone. Set here, it
  // reaches the programs a test starts; this process's own OpenMP has read its settings already, at load.
  ::setenv("OMP_THREAD_LIMIT", "1", 0);

  if (inProcess) return runTests(argc, argv, kind != "offscreen");

  const char* shard = std::getenv("PICTAVO_TEST_SHARD");
  pictavo::testing::ForkedTests::Options options;
  options.shard = shard ? shard : "";
  options.timeLimitSeconds = timeLimitSeconds();
  options.runOne = [argc, argv, &kind](const std::string& name) {
    GTEST_FLAG_SET(filter, name);
    using pictavo::testing::TemporaryHome;
    TemporaryHome own(kind == "wayland" ? TemporaryHome::Runtime::shared : TemporaryHome::Runtime::own);
    return runTests(argc, argv);
  };
  // A display's keyboard map, root-window properties, monitors and window manager outlive a test, and a
  // desktop's bindings and focus too: each test gets a display of its own.
  if (kind == "x11" || kind == "wm") {
    options.prepareDisplay = [&] {
      spare.reset();
      if (auto started = newDisplay()) spare.emplace(std::move(*started));
    };
    options.restartDisplay = startDisplay;
  }
  if (kind == "wayland") options.restartDisplay = startDesktop;
  return pictavo::testing::ForkedTests::run(options);
}
