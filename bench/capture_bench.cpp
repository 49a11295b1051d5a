// Full-screen grabs of a 3840 x 2160 private Xvfb screen: shared memory against plain GetImage, and the
// ImageMagick `import -window root` tool as an outside reference.

#include "platform/x11/x11_display_server.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

void grab(benchmark::State& state, bool shm) {
  std::unique_ptr<pictavo::display::DisplayServer> server;
  // The server may still be settling after the previous run's connection closed.
  for (int attempt = 0; attempt < 50 && !server && !display().name().empty(); ++attempt) {
    server = pictavo::x11::connectX11({QString::fromStdString(display().name()), shm});
    if (!server) ::usleep(100000);
  }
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

}  // namespace

BENCHMARK(BM_FullScreenGrabSharedMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenGrabGetImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenImportWindowRoot)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
