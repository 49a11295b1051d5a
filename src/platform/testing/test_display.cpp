#include "platform/testing/test_display.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <fcntl.h>
#include <vector>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pictavo::testing {
namespace {

pid_t spawn(const std::vector<std::string>& arguments, const std::string& display, int keepFd = -1) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Child: quiet, own process group so nothing reaches the test's terminal.
  ::setpgid(0, 0);
  const int devnull = ::open("/dev/null", O_RDWR);
  ::dup2(devnull, STDIN_FILENO);
  ::dup2(devnull, STDOUT_FILENO);
  ::dup2(devnull, STDERR_FILENO);
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keepFd) ::close(fd);
  }
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

bool windowManagerReady(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  const char name[] = "_NET_SUPPORTING_WM_CHECK";
  auto* atomReply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
  bool ready = false;
  if (atomReply) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atomReply->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    ready = property && xcb_get_property_value_length(property) == 4;
    std::free(property);
    std::free(atomReply);
  }
  xcb_disconnect(connection);
  return ready;
}

}  // namespace

std::optional<TestDisplay> TestDisplay::start(const Options& options, std::string* error) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  TestDisplay display;
  const std::string screen =
      std::to_string(options.width) + "x" + std::to_string(options.height) + "x" + std::to_string(options.depth);
  display.server_ = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen,
                           "-nolisten", "tcp", "-noreset", "+extension", "RANDR", "+extension", "Composite"},
                          "", pipeFds[1]);
  ::close(pipeFds[1]);

  // Xvfb writes the display number it chose once it accepts connections.
  std::string number;
  pollfd readable{pipeFds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::poll(&readable, 1, 100) > 0) {
      char buffer[16];
      const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<std::size_t>(got));
      if (number.find('\n') != std::string::npos) break;
    }
  }
  ::close(pipeFds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    if (error) *error = "Xvfb did not start (is the xvfb package installed?)";
    return std::nullopt;
  }
  display.name_ = ":" + number;

  if (options.windowManager) {
    display.windowManager_ = spawn({"openbox", "--sm-disable"}, display.name_);
    const auto wmDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!windowManagerReady(display.name_)) {
      if (std::chrono::steady_clock::now() > wmDeadline) {
        if (error) *error = "the window manager did not start (is the openbox package installed?)";
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return display;
}

TestDisplay::TestDisplay(TestDisplay&& other) noexcept
    : name_(std::move(other.name_)),
      server_(std::exchange(other.server_, -1)),
      windowManager_(std::exchange(other.windowManager_, -1)) {}

TestDisplay::~TestDisplay() {
  stop(windowManager_);
  stop(server_);
}

TemporaryHome::TemporaryHome() {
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
      {"XDG_RUNTIME_DIR", root / "runtime"},
      {"TMPDIR", root / "tmp"},
  };
  for (const auto& [name, folder] : variables) {
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    ::setenv(name, folder.c_str(), 1);
  }
  // Folders the desktop would name in user-dirs.dirs; Qt falls back to these under HOME.
  std::filesystem::create_directories(root / "home/Pictures");
  std::filesystem::create_directories(root / "home/Videos");
}

TemporaryHome::~TemporaryHome() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace pictavo::testing
