// The video timeline at 1600 × 360 over a 10-minute recording with 300 segments, two waveforms of 2,000 levels
// and 174 filmstrip frames: one whole redraw, and one drag step (hit test, edit rule, redraw), both against the
// 16.7 ms of a 60 Hz frame. Then a shown timeline given 400,000 caption lines and zoomed in and out: the
// interface thread's longest turn (goal: under 100 ms).

#include "video/timeline/video_timeline_view.h"
#include "offscreen_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace {

using namespace pictavo;

constexpr double duration = 600;

template <class Segment>
Segment timelineSegment(double start, double length) {
  Segment segment;
  segment.start = start;
  segment.end = start + length;
  return segment;
}

std::unique_ptr<VideoTimelineView> busyTimeline() {
  auto view = std::make_unique<VideoTimelineView>();
  view->resize(1600, 360);
  view->setDuration(duration);
  view->setStart(5);
  view->setEnd(duration - 5);
  view->setPlayhead(300);
  // 300 segments: 60 each of zooms, speed-ups, masks, pointer hides and cuts, spread over the recording.
  std::vector<VideoZoom> zooms;
  std::vector<VideoSpeed> speeds;
  std::vector<VideoMask> masks;
  std::vector<VideoPointerHide> hides;
  std::vector<VideoCut> cuts;
  for (int i = 0; i < 60; ++i) {
    const double t = i * 10.0;
    zooms.push_back(timelineSegment<VideoZoom>(t, 3));
    speeds.push_back(timelineSegment<VideoSpeed>(t + 4, 2));
    masks.push_back(timelineSegment<VideoMask>(t + 1, 6));
    hides.push_back(timelineSegment<VideoPointerHide>(t + 6, 2));
    cuts.push_back(timelineSegment<VideoCut>(t + 8.5, 1));
  }
  view->setZooms(zooms);
  view->setSpeeds(speeds);
  view->setMasks(masks);
  view->setPointerHides(hides);
  view->setCuts(cuts);
  std::vector<float> levels(2000);
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = float(0.5 + 0.5 * std::sin(double(i) * 0.07));
  view->setHasMicrophone(true);
  view->setHasSystemAudio(true);
  view->setMicrophone(levels);
  view->setSystemAudio(levels);
  std::vector<QImage> frames;
  for (int i = 0; i < 174; ++i) {
    QImage frame(171, 96, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor::fromHsv(i * 2 % 360, 160, 200));
    frames.push_back(frame);
  }
  view->setFrames(std::move(frames));
  return view;
}

void redraw(VideoTimelineView& view, QImage& target) {
  target.fill(Qt::black);
  view.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
  benchmark::DoNotOptimize(target.constBits());
}

void BM_RedrawOfABusyTenMinuteTimeline(benchmark::State& state) {
  auto view = busyTimeline();
  QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) redraw(*view, target);
}
BENCHMARK(BM_RedrawOfABusyTenMinuteTimeline)->Unit(benchmark::kMillisecond);

void sendMouse(QWidget& view, QEvent::Type type, QPointF p, Qt::MouseButtons held) {
  QMouseEvent event(type, p, view.mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                    {});
  QCoreApplication::sendEvent(&view, &event);
}

void BM_OneDragStepOfAZoomAndRedraw(benchmark::State& state) {
  auto view = busyTimeline();
  QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
  // The zoom at 300 s is grabbed in its middle and moved back and forth by a few points each step.
  const double y = VideoTimelineView::zoomBand.y + 14;
  const double x = view->xForTime(301.5);
  sendMouse(*view, QEvent::MouseButtonPress, {x, y}, Qt::LeftButton);
  sendMouse(*view, QEvent::MouseMove, {x + 4, y}, Qt::LeftButton);
  int step = 0;
  for (auto _ : state) {
    sendMouse(*view, QEvent::MouseMove, {x + (++step % 2 ? -3 : 3), y}, Qt::LeftButton);
    redraw(*view, target);
  }
  sendMouse(*view, QEvent::MouseButtonRelease, {x, y}, Qt::NoButton);
}
BENCHMARK(BM_OneDragStepOfAZoomAndRedraw)->Unit(benchmark::kMillisecond);

// A line every 2 s, as a transcript of a very long recording has them.
std::vector<CaptionLine> manyCaptionLines(int count) {
  std::vector<CaptionLine> lines;
  lines.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const double start = i * 2.0;
    lines.push_back({start, start + 1.8, {QStringLiteral("Line %1 of what was said,").arg(i),
                                          QStringLiteral("long enough to wrap in the list")},
                     std::nullopt});
  }
  return lines;
}

// The longest turn of the interface thread from handing a shown timeline its lines, with the redraw that follows,
// through zooming in step by step around the middle and out again, each step with its redraw.
void BM_LongestTurnOfATimelineWithCaptionLines(benchmark::State& state) {
  const std::vector<CaptionLine> lines = manyCaptionLines(int(state.range(0)));
  const double length = lines.back().end + 10;
  double longest = 0;
  for (auto _ : state) {
    VideoTimelineView view;
    view.resize(1600, 360);
    view.setDuration(length);
    view.setEnd(length);
    view.show();
    QApplication::processEvents();
    QElapsedTimer whole;
    whole.start();
    QElapsedTimer turn;
    const auto timed = [&](const std::function<void()>& step) {
      turn.restart();
      step();
      QApplication::processEvents();
      longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    };
    timed([&] { view.setCaptionLines(lines); });
    for (double level = 4; level <= view.maximumZoom(); level *= 16) timed([&] { view.setZoom(level, length / 2); });
    timed([&] { view.setZoom(1, length / 2); });
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
  }
  state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_LongestTurnOfATimelineWithCaptionLines)->Arg(400'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
