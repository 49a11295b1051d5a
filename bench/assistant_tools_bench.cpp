// capture_screenshot through the socket of the running application (the returned PNG, and a full-size output
// file) beside the bare ScreenCaptureManager grab of the same screen in this process, and how long the
// interface takes to answer while 50 assistant clients list and capture, with the interface thread's longest
// block among them (goal: under 100 ms). Run it through bench/assistant_tools_capture.sh, which starts the
// 3840 x 2160 display and the application.

#include "assistant/server/mcp_relay.h"
#include "assistant/server/mcp_socket.h"
#include "capture/engine/screen_capture_manager.h"
#include "capture/engine/screen_info.h"
#include "platform/paths/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

namespace pictavo {
namespace {

MCPToolResult relayCapture(const MCPValue& arguments) {
  MCPRelay relay(MCPSocket::path());
  relay.launchApp = [] { return -1; };
  return relay.call("capture_screenshot", arguments, "Pictavo command line", MCPChannel::cli);
}

void checked(benchmark::State& state, const MCPToolResult& result) {
  if (result.isError()) state.SkipWithError(result.joinedText().c_str());
}

void BM_ToolReturnedPNG(benchmark::State& state) {
  const MCPValue arguments = {{"target", "screen"}, {"format", "png"}, {"max_dimension", 8192}, {"save_to_history", false}};
  for (auto _ : state) checked(state, relayCapture(arguments));
}

void BM_ToolOutputFile(benchmark::State& state) {
  const std::string file = (QDir::tempPath() + QStringLiteral("/assistant-bench.png")).toStdString();
  const MCPValue arguments = {{"target", "screen"}, {"include_image", false}, {"output_path", file}, {"save_to_history", false}};
  for (auto _ : state) checked(state, relayCapture(arguments));
  std::remove(file.c_str());
}

void BM_BareScreenGrab(benchmark::State& state) {
  const std::vector<ScreenInfo> screens = ScreenInfo::all();
  if (screens.empty()) return state.SkipWithError("no screen");
  for (auto _ : state) {
    bool done = false;
    ScreenCaptureManager::shared().captureScreen(screens.front(), false, true, [&](ScreenCaptureManager::ScreenResult) { done = true; });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// How long the interface takes to answer the single-instance socket: a line it refuses, answered by closing the
// connection once the interface thread has read it. No side effect in the application.
double interfaceAnswerSeconds() {
  const std::string path = (AppPaths::runtimeFolder() / "Pictavo.sock").string();
  const auto started = std::chrono::steady_clock::now();
  const std::optional<int> fd = MCPSocket::connect(path);
  if (!fd) return -1;
  (void)MCPSocket::writeAll(*fd, "{}\n");
  char byte;
  while (::read(*fd, &byte, 1) > 0) {
  }
  ::close(*fd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Assistants at work: each client lists the windows and the displays and captures the screen into the history,
// one call after another, as fast as they answer.
class BusyClients {
 public:
  explicit BusyClients(int count) {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this, i] { work(i); });
  }
  ~BusyClients() { stop(); }
  void stop() {
    stopping_ = true;
    for (std::thread& thread : threads_)
      if (thread.joinable()) thread.join();
  }
  // Calls answered, answered with an error, and refused for too many connections (a share of the errors).
  int answered() const { return answered_; }
  int failed() const { return failed_; }
  int refused() const { return refused_; }

 private:
  void work(int client) {
    MCPRelay relay(MCPSocket::path());
    relay.launchApp = [] { return -1; };
    const std::vector<std::pair<std::string, MCPValue>> calls = {
        {"list_windows", MCPValue::object()},
        {"list_displays", MCPValue::object()},
        {"capture_screenshot", {{"target", "screen"}, {"include_image", false}}},
    };
    for (std::size_t n = std::size_t(client); !stopping_; ++n) {
      const auto& [tool, arguments] = calls[n % calls.size()];
      const MCPToolResult result = relay.call(tool, arguments, "Pictavo command line", MCPChannel::cli);
      ++answered_;
      if (!result.isError()) continue;
      ++failed_;
      if (result.joinedText().find("Too many connections") != std::string::npos) ++refused_;
    }
  }
  std::atomic<bool> stopping_ = false;
  std::atomic<int> answered_ = 0, failed_ = 0, refused_ = 0;
  std::vector<std::thread> threads_;
};

void BM_InterfaceAnswerUnderClients(benchmark::State& state) {
  const BusyClients clients(int(state.range(0)));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the clients' first calls are under way
  std::vector<double> answers;
  for (auto _ : state) {
    const double seconds = interfaceAnswerSeconds();
    if (seconds < 0) return state.SkipWithError("the application's socket doesn't answer");
    answers.push_back(seconds);
    state.SetIterationTime(seconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::sort(answers.begin(), answers.end());
  state.counters["median_ms"] = answers[answers.size() / 2] * 1000;
  state.counters["worst_ms"] = answers.back() * 1000;
}

// The interface thread's longest block while the clients work for 30 s: the interface is asked again the moment
// it answers, so no block passes between two questions, and the longest answer is the longest block (goal: under
// 100 ms). The clients' answers are counted beside it: refusals for too many connections, other errors.
void BM_InterfaceLongestBlockUnderClients(benchmark::State& state) {
  for (auto _ : state) {
    BusyClients clients(int(state.range(0)));
    double longest = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      const double seconds = interfaceAnswerSeconds();
      if (seconds < 0) return state.SkipWithError("the application's socket doesn't answer");
      longest = std::max(longest, seconds);
    }
    clients.stop();
    state.SetIterationTime(longest);
    state.counters["longest_block_ms"] = longest * 1000;
    state.counters["calls"] = clients.answered();
    state.counters["errors"] = clients.failed();
    state.counters["refused"] = clients.refused();
  }
}

BENCHMARK(BM_BareScreenGrab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InterfaceAnswerUnderClients)->Arg(0)->Arg(50)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterfaceLongestBlockUnderClients)->Arg(50)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolReturnedPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolOutputFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pictavo

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
