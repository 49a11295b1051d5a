// capture_screenshot through the socket of the running application (the returned PNG, and a full-size output
// file) beside the bare ScreenCaptureManager grab of the same screen in this process, and how long the
// interface takes to answer while eight assistants list and capture, with the interface thread's longest
// block among them (goal: under 100 ms). Run it through bench/assistant_tools_capture.sh, which starts the
// 3840 x 2160 display and the application.

#include "assistant/server/mcp_helper.h"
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
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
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

// Assistants at work, each through a helper of its own as an assistant runs one (JSON-RPC over two pipes): each
// lists the windows and the displays and captures the screen into the history with its picture returned, keeping
// as many calls asked as the helper relays at once and asking the next the moment one is answered.
class BusyAssistants {
 public:
  explicit BusyAssistants(int count) : relay_(MCPSocket::path()) {
    relay_.launchApp = [] { return -1; };
    for (int i = 0; i < count; ++i) assistants_.push_back(std::make_unique<Assistant>(*this, i));
  }
  ~BusyAssistants() { stop(); }
  void stop() {
    stopping_ = true;
    for (auto& assistant : assistants_) assistant->join();
    assistants_.clear();
  }
  // Calls answered, answered with an error, and refused for too many connections (a share of the errors).
  int answered() const { return answered_; }
  int failed() const { return failed_; }
  int refused() const { return refused_; }
  // The first error's text, for the row's label.
  std::string firstError() const {
    std::lock_guard guard(errorLock_);
    return firstError_;
  }

 private:
  class Assistant {
   public:
    Assistant(BusyAssistants& owner, int first) : owner_(owner), next_(std::size_t(first)) {
      if (::pipe(input_) != 0 || ::pipe(output_) != 0) std::abort();
      helper_ = std::thread([this] {
        MCPHelper::run(input_[0], output_[1], owner_.relay_, 60);
        ::close(output_[1]);
      });
      talker_ = std::thread([this] { talk(); });
    }
    void join() {
      talker_.join();
      helper_.join();
      ::close(input_[0]);
      ::close(output_[0]);
    }

   private:
    void ask() {
      static const std::vector<std::pair<std::string, std::string>> calls = {
          {"list_windows", "{}"},
          {"list_displays", "{}"},
          {"capture_screenshot", R"({"target":"screen"})"},
      };
      const auto& [tool, arguments] = calls[next_ % calls.size()];
      const std::string line = R"({"jsonrpc":"2.0","id":)" + std::to_string(++next_) +
                               R"(,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" + arguments +
                               "}}\n";
      (void)MCPSocket::writeAll(input_[1], line);
      ++asked_;
    }
    // Every reply but the one to "initialize" (id 0) answers a call, a protocol error too.
    void count(const std::string& line) {
      const std::optional<MCPValue> reply = MCPJSON::parse(line);
      if (!reply || !reply->is_object() || !reply->contains("id") || (*reply)["id"] == 0) return;
      --asked_;
      ++owner_.answered_;
      const bool failed = !reply->contains("result") || (*reply)["result"].value("isError", false);
      if (!failed) return;
      ++owner_.failed_;
      {
        std::lock_guard guard(owner_.errorLock_);
        if (owner_.firstError_.empty()) owner_.firstError_ = line.substr(0, 300);
      }
      if (line.find("Too many connections") != std::string::npos) ++owner_.refused_;
    }
    void talk() {
      (void)MCPSocket::writeAll(input_[1], R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26","clientInfo":{"name":"Benchmark assistant"}}})"
                                           "\n" R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
      for (int i = 0; i < MCPHelper::callsInFlight; ++i) ask();
      std::string pending;
      char buffer[65536];
      bool closed = false;
      for (ssize_t read; (read = ::read(output_[0], buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, std::size_t(read));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
          count(pending.substr(0, end));
          if (!owner_.stopping_) {
            while (asked_ < MCPHelper::callsInFlight) ask();
          } else if (asked_ == 0 && !closed) {
            ::close(input_[1]);
            closed = true;
          }
        }
      }
      if (!closed) ::close(input_[1]);
    }

    BusyAssistants& owner_;
    std::size_t next_;
    int asked_ = 0;
    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    std::thread helper_;
    std::thread talker_;
  };

  MCPRelay relay_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> answered_ = 0, failed_ = 0, refused_ = 0;
  mutable std::mutex errorLock_;
  std::string firstError_;
  std::vector<std::unique_ptr<Assistant>> assistants_;
};

void BM_InterfaceAnswerUnderClients(benchmark::State& state) {
  const BusyAssistants assistants(int(state.range(0)));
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

// The interface thread's longest block while the assistants work for 30 s: the interface is asked again the
// moment it answers, so no block passes between two questions, and the longest answer is the longest block (goal:
// under 100 ms). The answers are counted beside it: refusals for too many connections, other errors. Eight
// assistants with four calls each in flight hold the 32 connections the application admits.
void BM_InterfaceLongestBlockUnderClients(benchmark::State& state) {
  for (auto _ : state) {
    BusyAssistants clients(int(state.range(0)));
    double longest = 0;
    const auto begun = std::chrono::steady_clock::now();
    auto longestFrom = begun;
    const auto end = begun + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      const auto asked = std::chrono::steady_clock::now();
      const double seconds = interfaceAnswerSeconds();
      if (seconds < 0) return state.SkipWithError("the application's socket doesn't answer");
      if (seconds > longest) longest = seconds, longestFrom = asked;
    }
    clients.stop();
    state.SetIterationTime(longest);
    state.counters["longest_block_ms"] = longest * 1000;
    // When it began, in seconds of the run and on the monotonic clock (to find it in a scheduler trace).
    state.counters["longest_block_at_s"] = std::chrono::duration<double>(longestFrom - begun).count();
    state.counters["longest_block_clock_s"] = std::chrono::duration<double>(longestFrom.time_since_epoch()).count();
    state.counters["calls"] = clients.answered();
    state.counters["errors"] = clients.failed();
    state.counters["refused"] = clients.refused();
    state.SetLabel(clients.firstError());
  }
}

BENCHMARK(BM_BareScreenGrab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InterfaceAnswerUnderClients)->Arg(0)->Arg(8)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterfaceLongestBlockUnderClients)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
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
