// Full-screen grabs of a 3840 x 2160 private Xvfb screen: shared memory against plain GetImage, and the
// ImageMagick `import -window root` tool as an outside reference. Finding one window among 200, as following a
// recorded window does twenty times a second: the whole window list walked, against the one window asked for.

#include "platform/x11/x11_display_server.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// A private X server for the run; stopped at exit.
class BenchDisplay {
 public:
  BenchDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                          "+extension", "Composite", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) server_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&readable, 1, 20000) > 0) {
      char buffer[16];
      const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, std::size_t(got));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (!number.empty()) name_ = ":" + number;
  }
  ~BenchDisplay() {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
};

BenchDisplay& display() {
  static BenchDisplay instance;
  return instance;
}

std::unique_ptr<pictavo::display::DisplayServer> connected(bool shm) {
  std::unique_ptr<pictavo::display::DisplayServer> server;
  // The server may still be settling after the previous run's connection closed.
  for (int attempt = 0; attempt < 50 && !server && !display().name().empty(); ++attempt) {
    server = pictavo::x11::connectX11({QString::fromStdString(display().name()), shm});
    if (!server) ::usleep(100000);
  }
  return server;
}

void grab(benchmark::State& state, bool shm) {
  auto server = connected(shm);
  if (!server) return state.SkipWithError("no X server (is xvfb installed?)");
  const QRect whole(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    auto image = server->grabScreen(whole, {}, false);
    if (!image) return state.SkipWithError("grab failed");
    benchmark::DoNotOptimize(image->constBits());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 4);
}

void BM_FullScreenGrabSharedMemory(benchmark::State& state) { grab(state, true); }
void BM_FullScreenGrabGetImage(benchmark::State& state) { grab(state, false); }

// The outside reference: the whole root window to an uncompressed file.
void BM_FullScreenImportWindowRoot(benchmark::State& state) {
  if (display().name().empty()) return state.SkipWithError("no X server");
  const std::string out = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/capture_bench_" +
                          std::to_string(::getpid()) + ".ppm";
  const char* argv[] = {"import", "-display", display().name().c_str(), "-window", "root", out.c_str(), nullptr};
  for (auto _ : state) {
    pid_t child = -1;
    if (posix_spawnp(&child, "import", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      return state.SkipWithError("import (ImageMagick) is not installed");
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("import failed");
  }
  ::unlink(out.c_str());
}

// 200 small titled windows of another client, mapped side by side, kept for the run.
class ManyWindows {
 public:
  static constexpr int count = 200;
  explicit ManyWindows(const std::string& name) : c_(xcb_connect(name.c_str(), nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    for (int i = 0; i < count; ++i) {
      const xcb_window_t window = xcb_generate_id(c_);
      const std::uint32_t background = screen->white_pixel;
      xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(i % 20 * 180),
                        std::int16_t(i / 20 * 200), 160, 180, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                        XCB_CW_BACK_PIXEL, &background);
      const std::string title = "Window " + std::to_string(i);
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                          std::uint32_t(title.size()), title.data());
      xcb_map_window(c_, window);
      ids_.push_back(window);
    }
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~ManyWindows() { xcb_disconnect(c_); }
  bool ready() const { return ids_.size() == std::size_t(count); }
  xcb_window_t middle() const { return ids_[count / 2]; }

 private:
  xcb_connection_t* c_;
  std::vector<xcb_window_t> ids_;
};

void BM_LocateOneWindowAmong200(benchmark::State& state) {
  const bool alone = state.range(0) == 1;
  auto server = connected(true);
  if (!server) return state.SkipWithError("no X server (is xvfb installed?)");
  static ManyWindows windows(display().name());
  if (!windows.ready()) return state.SkipWithError("the windows could not be made");
  const std::uint32_t wanted = windows.middle();
  for (auto _ : state) {
    if (alone) {
      const auto found = server->window(wanted);
      if (!found) return state.SkipWithError("not found");
      benchmark::DoNotOptimize(found->frameGeometry);
    } else {
      const auto all = server->windows(false);
      const auto found = all ? std::ranges::find_if(*all, [&](const auto& w) { return w.id == wanted; })
                             : decltype(all->end()){};
      if (!all || found == all->end()) return state.SkipWithError("not found");
      benchmark::DoNotOptimize(found->frameGeometry);
    }
  }
}

}  // namespace

BENCHMARK(BM_LocateOneWindowAmong200)->Arg(0)->Arg(1)->ArgName("alone")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScreenGrabSharedMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenGrabGetImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenImportWindowRoot)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
