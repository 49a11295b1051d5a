// A Look slider dragged in the video editor over a 20 s 1080p30 recording with a backdrop and a zoom: from each live
// report of the slider to the new picture shown in the preview (median and 95th percentile over 40 reports), and
// one final report, the commit: normalising, the undo step, the history write and every refresh that follows.
// Then the editor opened on a recording with 400,000 caption lines, shown on its Sound tab: the interface thread's
// longest turn from the open until the Captions pane has measured every row (goal: under 100 ms), and the CPU time
// of its costliest turn.

#include "captions/recording_captions.h"
#include "capture/store/capture_store.h"
#include "foundation/media_work/media_work.h"
#include "video/captions/video_caption_lines.h"
#include "video/captions/video_captions_pane.h"
#include "video/editor/video_editor_editing_host.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/inspector/video_look_pane.h"

#include "platform/files/file_ops.h"

#include "cpu_seconds.h"
#include "offscreen_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace pictavo;
using Clock = std::chrono::steady_clock;

// Made once by FFmpeg's own tool and kept beside the build.
std::filesystem::path fixtureMovie() {
  const std::filesystem::path folder = std::filesystem::path(PICTAVO_BENCH_FIXTURES);
  const std::filesystem::path movie = folder / "editing-20s-1080p30.mp4";
  if (std::filesystem::exists(movie)) return movie;
  std::filesystem::create_directories(folder);
  const std::filesystem::path partial = folder / "editing-20s-1080p30.partial.mp4";
  QProcess::execute(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=20", "-f",
                     "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=20", "-c:v", "libx264", "-pix_fmt",
                     "yuv420p", "-c:a", "aac", "-metadata:s:a:0", "title=Pictavo Microphone",
                     QString::fromStdString(partial.string())});
  std::filesystem::rename(partial, movie);
  return movie;
}

void waitFor(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// An editor open on a copy of the fixture filed in the (private) history, with a backdrop and a zoom at 10 s.
VideoEditorWindowController* openEditor() {
  const std::filesystem::path copy = std::filesystem::path(qgetenv("HOME").toStdString()) / "take.mp4";
  std::filesystem::copy_file(fixtureMovie(), copy, std::filesystem::copy_options::overwrite_existing);
  auto filed = CaptureStore::shared().addRecording(
      {.fileURL = copy, .duration = 20, .pixelSize = {1920, 1080}, .hasMicrophone = true, .edit = nlohmann::json::object()},
      QStringLiteral("Bench"), std::nullopt);
  if (!filed) return nullptr;
  auto* editor = VideoEditorWindowController::open(filed->id);
  waitFor([&] { return editor->info().has_value() && !editor->playerView()->image().isNull(); });
  VideoEdit edit = editor->edit();
  VideoLook look;
  look.background = QStringLiteral("sunset");
  look.padding = 0.08;
  look.roundness = 0.4;
  look.shadow = 0.5;
  edit.look = look;
  VideoZoom zoom;
  zoom.start = 9;
  zoom.end = 12;
  zoom.focus = QPointF(0.3, 0.4);
  edit.zooms = std::vector<VideoZoom>{zoom};
  editor->editChanged(edit);
  editor->seek(10.5);
  const qint64 before = editor->playerView()->image().cacheKey();
  waitFor([&] { return editor->playerView()->image().cacheKey() != before; });
  return editor;
}

void reportSpread(benchmark::State& state, std::vector<double> seconds) {
  std::ranges::sort(seconds);
  state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000;
  state.counters["p95_ms"] = seconds[std::min(seconds.size() - 1, seconds.size() * 95 / 100)] * 1000;
}

void BM_LookSliderLiveReport(benchmark::State& state) {
  auto* editor = openEditor();
  std::vector<double> took;
  VideoLook look = *editor->edit().look;
  for (auto _ : state) {
    for (int i = 0; i < 40; ++i) {
      look.padding = 0.04 + 0.004 * i;
      const qint64 shown = editor->playerView()->image().cacheKey();
      const auto start = Clock::now();
      editor->lookPane()->onLook(look, true);
      waitFor([&] { return editor->playerView()->image().cacheKey() != shown; });
      took.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  reportSpread(state, took);
  editor->window()->close();
  MediaWork::cancelAndJoin();
}

void BM_LookSliderCommit(benchmark::State& state) {
  auto* editor = openEditor();
  VideoLook look = *editor->edit().look;
  int step = 0;
  for (auto _ : state) {
    look.padding = 0.05 + 0.01 * (step++ % 10);
    const auto start = Clock::now();
    editor->lookPane()->onLook(look, false);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // The picture the commit asked for, before the next one.
    const qint64 shown = editor->playerView()->image().cacheKey();
    waitFor([&] { return editor->playerView()->image().cacheKey() != shown; });
  }
  editor->window()->close();
  MediaWork::cancelAndJoin();
}

void BM_OpenOnCaptionLinesLongestTurn(benchmark::State& state) {
  const std::filesystem::path copy = std::filesystem::path(qgetenv("HOME").toStdString()) / "spoken.mp4";
  std::filesystem::copy_file(fixtureMovie(), copy, std::filesystem::copy_options::overwrite_existing);
  auto filed = CaptureStore::shared().addRecording(
      {.fileURL = copy, .duration = 20, .pixelSize = {1920, 1080}, .hasMicrophone = true, .edit = nlohmann::json::object()},
      QStringLiteral("Spoken"), std::nullopt);
  if (!filed) return state.SkipWithError("not filed");
  // A line every 2 s as a long talk has them, written compactly (the file stays under the read limit); those past
  // the movie's 20 s are listed as cut.
  const int count = int(state.range(0));
  std::string text = R"({"version":1,"language":"en-US","edited":true,"words":[],"lines":[)";
  for (int i = 0; i < count; ++i) {
    if (i) text += ',';
    text += R"({"start":)" + std::to_string(i * 2) + R"(,"end":)" + std::to_string(i * 2 + 1) + R"(,"rows":["Line )" +
            std::to_string(i) + R"(","of the talk"]})";
  }
  text += "]}";
  if (!FileOps::writeAtomically(RecordingCaptions::fileURL(CaptureStore::shared(), filed->id), std::string_view(text)))
    return state.SkipWithError("no captions");
  // Beside the wall time, the interface thread's own CPU time in its costliest turn, which a loaded machine's
  // waits for a core leave out.
  double longest = 0, costliest = 0;
  for (auto _ : state) {
    QElapsedTimer whole, turn;
    whole.start();
    turn.start();
    double cpu = bench::threadCpuSeconds();
    const auto endTurn = [&] {
      longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
      costliest = std::max(costliest, (bench::threadCpuSeconds() - cpu) * 1000);
    };
    auto* editor = VideoEditorWindowController::open(filed->id);
    editor->selectTab(VideoEditorWindowController::Tab::sound);
    endTurn();
    const auto shown = [&] {
      const VideoCaptionsPane* pane = editor->editing().captionsPane();
      return editor->info().has_value() && pane->lines()->lines().size() == std::size_t(count) &&
             !pane->lines()->isMeasuring();
    };
    while (!shown()) {
      turn.restart();
      cpu = bench::threadCpuSeconds();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      endTurn();
    }
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
    editor->window()->close();
    MediaWork::cancelAndJoin();
  }
  state.counters["longest_turn_ms"] = longest;
  state.counters["costliest_turn_cpu_ms"] = costliest;
}

BENCHMARK(BM_LookSliderLiveReport)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookSliderCommit)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOnCaptionLinesLongestTurn)->Arg(400'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreenInPrivateHome<QApplication>(argc, argv); }
