// capture_screenshot through the socket of the running application (the returned PNG, and a full-size output
// file) beside the bare ScreenCaptureManager grab of the same screen in this process. Run it through
// bench/assistant_tools_capture.sh, which starts the 3840 x 2160 display and the application.

#include "assistant/server/mcp_relay.h"
#include "assistant/server/mcp_socket.h"
#include "capture/engine/screen_capture_manager.h"
#include "capture/engine/screen_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace pictavo {
namespace {

MCPToolResult relayCapture(const MCPValue& arguments) {
  MCPRelay relay(MCPSocket::path());
  relay.launchApp = [] {};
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

BENCHMARK(BM_BareScreenGrab)->Unit(benchmark::kMillisecond)->UseRealTime();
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
