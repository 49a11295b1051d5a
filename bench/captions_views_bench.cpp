// The editor's caption pill while a 10-minute recording with 300 caption lines plays at 60 frames a second on a
// 1280 × 720 player: one playback step (new time, caption area, repaint of the old and new pill); and one full
// refresh of the Look pane, which the editor runs after every change of the edit. Both against the 16.7 ms of a
// 60 Hz frame. Then the Captions pane opened on a long recording's lines: the time to show them and the peak memory.

#include "captions/caption_renderer.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"
#include "video/captions/video_caption_lines.h"
#include "video/captions/video_caption_overlay.h"
#include "video/captions/video_captions_pane.h"
#include "video/inspector/video_look_pane.h"
#include "offscreen_main.h"
#include "peak_memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

using namespace pictavo;

RecordingCaptions tenMinutes() {
  RecordingCaptions captions;
  for (int i = 0; i < 300; ++i) {
    const double start = i * 2.0;
    captions.lines.push_back(
        {start, start + 1.8, {QStringLiteral("Line %1 of what was said, long enough to wrap").arg(i)}, std::nullopt});
  }
  return captions;
}

void BM_CaptionOverlayPlaybackStep(benchmark::State& state) {
  QWidget player;
  player.resize(1280, 720);
  auto* overlay = new VideoCaptionOverlay(&player);
  overlay->resize(1280, 720);
  overlay->setCaptions(std::make_shared<const CaptionRenderer>(tenMinutes()));
  QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
  double time = 0;
  for (auto _ : state) {
    const std::optional<QRect> before = overlay->drawn();
    time = time >= 590 ? 0 : time + 1.0 / 60;
    overlay->setTime(time);
    QRegion dirty;
    if (before) dirty += *before;
    if (overlay->drawn()) dirty += *overlay->drawn();
    QPainter painter(&frame);
    overlay->render(&painter, QPoint(), dirty, QWidget::DrawChildren);
  }
}
BENCHMARK(BM_CaptionOverlayPlaybackStep)->Unit(benchmark::kMicrosecond);

void BM_LookPaneRefresh(benchmark::State& state) {
  UserDefaults defaults(AppPaths::configFolder() / "bench-defaults.json");
  AppSettings settings(defaults);
  VideoLookPane pane(settings);
  pane.resize(316, 900);
  VideoLook look;
  look.background = QStringLiteral("aurora");
  look.padding = 0.07;
  int step = 0;
  for (auto _ : state) {
    look.shadow = (step++ % 100) / 100.0;
    pane.update(look, VideoCursorStyle{}, VideoLookPane::Pointer::drawable, 0.3, {1920, 1080}, VideoClickStyle{},
                true, true, VideoKeysStyle{}, VideoLookPane::Pointer::drawable, VideoBubble{}, std::nullopt);
  }
}
BENCHMARK(BM_LookPaneRefresh)->Unit(benchmark::kMicrosecond);

RecordingCaptions manyLines(int count) {
  RecordingCaptions captions;
  captions.language = QStringLiteral("en-US");
  captions.lines.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const double start = i * 2.0;
    captions.lines.push_back({start, start + 1.8, {QStringLiteral("Line %1 of what was said,").arg(i),
                                                   QStringLiteral("long enough to wrap in the list")},
                              std::nullopt});
  }
  return captions;
}

void BM_CaptionsPaneOpensOnLines(benchmark::State& state) {
  const RecordingCaptions captions = manyLines(int(state.range(0)));
  long peak = 0;
  for (auto _ : state) {
    bench::resetResidentPeak();
    VideoCaptionsPane pane;
    pane.resize(316, 900);
    pane.show();
    pane.refresh(captions.sharedLines(), VideoCaptionOptions{}, {});
    QApplication::processEvents();
    pane.lines()->table()->verticalScrollBar()->setValue(pane.lines()->table()->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    peak = std::max(peak, bench::residentPeakKilobytes());
  }
  state.counters["peak_MB"] = double(peak) / 1024;
}
BENCHMARK(BM_CaptionsPaneOpensOnLines)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The interface thread's longest turn from handing the shown pane a very long recording's lines, through the
// user scrolling to the middle, until every row is measured (goal: no visible block, under 100 ms); the time
// is the whole wait until then.
void BM_CaptionsPaneLongestTurnOnLines(benchmark::State& state) {
  // Held as the editor holds them, so that no copy of the bench's own is timed.
  const SharedCaptionLines captions = manyLines(int(state.range(0))).sharedLines();
  double longest = 0;
  for (auto _ : state) {
    VideoCaptionsPane pane;
    pane.resize(316, 900);
    pane.show();
    QApplication::processEvents();
    QElapsedTimer whole;
    whole.start();
    QElapsedTimer turn;
    turn.start();
    pane.refresh(captions, VideoCaptionOptions{}, {});
    longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    QScrollBar* scroll = pane.lines()->table()->verticalScrollBar();
    bool scrolled = false;
    while (pane.lines()->isMeasuring() || !scrolled) {
      turn.restart();
      if (!scrolled) scroll->setValue(scroll->maximum() / 2);
      scrolled = true;
      QApplication::processEvents();
      longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    }
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
  }
  state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_CaptionsPaneLongestTurnOnLines)->Arg(400'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
