// The interface thread's longest turn while an assistant exports a recording whose events hold 1.5 million pointer
// samples (about 38 MB) for an edit that draws them, from the request to the export's answer (goal: under 100 ms).

#include "assistant/video/video_edit_json.h"
#include "capture/engine/recording/events/recording_events.h"
#include "capture/store/capture_store.h"
#include "media/export/movie_export_test_support.h"
#include "offscreen_main.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace pictavo;
namespace fs = std::filesystem;

void BM_ExportOfManyEventsLongestTurn(benchmark::State& state) {
  const fs::path root = fs::path(qEnvironmentVariable("HOME").toStdString()) / "events-export";
  fs::create_directories(root);
  const fs::path movie = root / "take.mp4";
  if (!exporttest::makeRecording(QString::fromStdString(movie.string()), {})) return state.SkipWithError("no movie");
  const long samples = long(state.range(0));
  RecordingEvents events(2, 30, {}, {}, std::nullopt);
  events.source.videoSize = {320, 180};
  events.source.frame = {0, 0, 320, 180};
  events.cursor.reserve(std::size_t(samples));
  for (long i = 0; i < samples; ++i)
    events.cursor.push_back({2.0 * double(i) / double(samples), 160 + 100 * std::sin(i * 0.01), 90 + 60 * std::cos(i * 0.013)});
  events.clicks.push_back({1, 160, 90, RecordingEvents::MouseButton::left, 1.1, 1});
  const fs::path eventsFile = root / "events.json";
  if (!events.write(eventsFile)) return state.SkipWithError("no events");
  CaptureStore store(root / "Captures");
  const auto filed = store.addRecording(
      {.fileURL = movie, .duration = 2, .pixelSize = QSizeF(320, 180), .eventsURL = eventsFile}, QStringLiteral("Take"),
      std::nullopt);
  if (!filed || !store.setVideoEdit(nlohmann::json::parse(R"({"clicks": {}})"), filed->id))
    return state.SkipWithError("not filed");
  VideoEditJSON bridge(store);
  double longest = 0;
  for (auto _ : state) {
    bool answered = false;
    QElapsedTimer whole, turn;
    whole.start();
    turn.start();
    bridge.perform(MCPToolCall{MCPToolCall::ExportRecording{filed->id, {}}},
                   [&](const MCPToolResult&) { answered = true; });
    longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    while (!answered) {
      turn.restart();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    }
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
  }
  state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_ExportOfManyEventsLongestTurn)->Arg(1'500'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreenInPrivateHome<QGuiApplication>(argc, argv); }
