#include "platform/testing/test_display.h"
#include "platform/testing/child_process.h"
#include "platform/testing/other_x_client.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pictavo::testing {
namespace {

// The window manager announces itself before it has loaded its settings and begun managing windows; only a
// probe window it has framed shows that it manages what tests open next.
bool waitForWindowManager(const std::string& display, std::chrono::steady_clock::time_point deadline) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };

  const xcb_atom_t check = x11::internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
  bool announced = false;
  while (check != XCB_ATOM_NONE && !announced && std::chrono::steady_clock::now() < deadline) {
    const auto property = x11::takeReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    announced = property && xcb_get_property_value_length(property.get()) == 4;
    if (!announced) pause();
  }

  bool framed = false;
  if (announced) {
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // A map request that arrives while the manager is still starting is dropped, so it is asked again.
    for (int polls = 0; !framed && std::chrono::steady_clock::now() < deadline; ++polls) {
      if (polls % 25 == 0) {
        xcb_map_window(connection, probe);
        xcb_flush(connection);
      }
      const auto tree = x11::takeReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, probe), nullptr));
      framed = tree && tree->parent != root;
      if (!framed) pause();
    }
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
  }
  xcb_disconnect(connection);
  return framed;
}

// Starts Xvfb on display `number`; answers false when it did not begin accepting connections (that display
// is taken, or Xvfb is missing).
bool startServer(const TestDisplay::Options& options, int number, pid_t& server) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  const std::string screen =
      std::to_string(options.width) + "x" + std::to_string(options.height) + "x" + std::to_string(options.depth);
  server = spawnQuiet({"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                       screen, "-nolisten", "tcp", "-noreset", "+extension", "RANDR", "+extension", "Composite"},
                      {}, pipeFds[1]);
  ::close(pipeFds[1]);
  // Xvfb writes the display number once it accepts connections, and closes the pipe unwritten when it fails.
  std::string written;
  pollfd readable{pipeFds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline && written.find('\n') == std::string::npos) {
    if (::poll(&readable, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    written.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  if (written.find('\n') != std::string::npos) return true;
  stopProcessGroup(server);
  return false;
}

}  // namespace

std::optional<TestDisplay> TestDisplay::start(const Options& options, std::string* error) {
  TestDisplay display;
  // Left to itself Xvfb takes the lowest free display, and a busy run's dozens of servers then fill the first 33,
  // the only ones a Wayland desktop's XWayland tries: the numbers are drawn from far above them.
  std::mt19937 draw(std::random_device{}());
  std::uniform_int_distribution<int> numbers(100, 30000);
  int number = 0;
  for (int attempt = 0; attempt < 20 && display.server_ < 0; ++attempt) {
    number = numbers(draw);
    startServer(options, number, display.server_);
  }
  if (display.server_ < 0) {
    if (error) *error = "Xvfb did not start (is the xvfb package installed?)";
    return std::nullopt;
  }
  display.name_ = ":" + std::to_string(number);

  if (options.windowManager) {
    display.windowManager_ = spawnQuiet({"openbox", "--sm-disable"}, {{"DISPLAY", display.name_}});
    if (!waitForWindowManager(display.name_, std::chrono::steady_clock::now() + std::chrono::seconds(30))) {
      if (error) *error = "the window manager did not start (is the openbox package installed?)";
      return std::nullopt;
    }
  }
  return display;
}

TestDisplay::TestDisplay(TestDisplay&& other) noexcept
    : name_(std::move(other.name_)),
      server_(std::exchange(other.server_, -1)),
      windowManager_(std::exchange(other.windowManager_, -1)) {}

TestDisplay::~TestDisplay() {
  stopProcessGroup(windowManager_);
  stopProcessGroup(server_);
}

namespace {
std::string outermostRuntime;
}  // namespace

TemporaryHome::TemporaryHome(Runtime runtime) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/pictavo-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
  const std::filesystem::path root(path_);
  const std::pair<const char*, std::filesystem::path> variables[] = {
      {"HOME", root / "home"},
      {"XDG_CONFIG_HOME", root / "home/.config"},
      {"XDG_DATA_HOME", root / "home/.local/share"},
      {"XDG_CACHE_HOME", root / "home/.cache"},
      {"TMPDIR", root / "tmp"},
  };
  for (const auto& [name, folder] : variables) {
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    ::setenv(name, folder.c_str(), 1);
  }
  // The runtime folder holds the desktop's sockets, whose paths fit 107 bytes: short, as a session's is, in the
  // system's temporary folder whatever TMPDIR is. A test's own is made in its shard's, which goes even when the
  // test is killed for its time.
  if (runtime == Runtime::own) {
    std::string folder = (outermostRuntime.empty() ? std::string("/tmp") : outermostRuntime) + "/pictavo-run-XXXXXX";
    if (!::mkdtemp(folder.data())) std::abort();
    runtime_ = folder;
    if (outermostRuntime.empty()) outermostRuntime = runtime_;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  // Folders the desktop would name in user-dirs.dirs; Qt falls back to these under HOME.
  std::filesystem::create_directories(root / "home/Pictures");
  std::filesystem::create_directories(root / "home/Videos");
}

TemporaryHome::~TemporaryHome() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ignored);
  if (outermostRuntime == runtime_) outermostRuntime.clear();
}

}  // namespace pictavo::testing
