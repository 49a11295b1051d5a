// One output frame of an edited recording at 1080p and 4K: passed through, with a look and a zoom, and with a zoom,
// a drawn pointer and 8-sample motion blur; and a preview frame of a typical edit (look, zoom, drawn pointer) of a
// 1080p recording shown at 960 x 540, as the editor's playback asks for one per refresh (under 8 ms to keep 60 fps,
// quiet and with half the cores busy);
// a frame of that edit's motion-blurred zoom move as an export draws it; and a frame under the most masks an edit
// holds.

#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/scene_raster.h"
#include "media/scene/video_scene_renderer.h"
#include "media/scene/video_scene_test_support.h"
#include "busy_load.h"
#include "cpu_seconds.h"
#include "offscreen_main.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace pictavo;

QImage screenFrame(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(236, 238, 242));
  QPainter p(&image);
  for (int i = 0; i < 40; ++i)
    p.fillRect(QRect(i * size.width() / 40, (i * 37) % size.height(), size.width() / 50, size.height() / 6),
               QColor::fromHsv(i * 9 % 360, 120, 200));
  return image;
}

std::shared_ptr<const RecordingEvents> movingPointer(QSize size) {
  RecordingEvents::Source source;
  source.frame = {0, 0, double(size.width()), double(size.height())};
  auto events = std::make_shared<RecordingEvents>(20, 60, source, RecordingEvents::InVideo{}, std::nullopt);
  for (int i = 0; i <= 1200; ++i)
    events->cursor.push_back({i / 60.0, size.width() * (0.2 + 0.6 * i / 1200.0), size.height() * 0.5});
  return events;
}

enum class Scene { passThrough, lookWithZoom, zoomPointerBlur };

VideoEdit editFor(Scene scene) {
  VideoEdit edit;
  if (scene == Scene::passThrough) return edit;
  VideoZoom zoom;
  zoom.start = 2, zoom.end = 18, zoom.scale = 2, zoom.focus = QPointF(0.4, 0.5);
  edit.zooms = std::vector{zoom};
  if (scene == Scene::lookWithZoom) {
    edit.look = scenetest::framedLook();
  } else {
    edit.cursor = VideoCursorStyle{};
    edit.motionBlur = 1;
  }
  return edit;
}

void BM_SceneFrame(benchmark::State& state) {
  const QSize size = state.range(0) == 2160 ? QSize(3840, 2160) : QSize(1920, 1080);
  const auto scene = Scene(state.range(1));
  const QImage frame = screenFrame(size);
  const VideoSceneRenderer renderer(editFor(scene), {movingPointer(size), nullptr, VideoColorRange::standard,
                                                     nullptr, QSizeF(size), 20});
  double t = 10;
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.render(frame, std::nullopt, t, size, 1.0 / 30));
    t += 1.0 / 30;  // a pointer that keeps moving
    if (t > 17) t = 10;
  }
}
BENCHMARK(BM_SceneFrame)
    ->ArgsProduct({{1080, 2160}, {int(Scene::passThrough), int(Scene::lookWithZoom), int(Scene::zoomPointerBlur)}})
    ->ArgNames({"height", "scene"})
    ->Unit(benchmark::kMillisecond);

// A frame of the export benchmark's typical edit during its zoom's ramp in, at 30 fps: motion blur draws several
// moments of the scene for each frame. Drawn on the calling thread alone, as an export's drawing thread draws.
void BM_ZoomMoveFrame(benchmark::State& state) {
  const QSize size = state.range(0) == 2160 ? QSize(3840, 2160) : QSize(1920, 1080);
  const QImage frame = screenFrame(size);
  const VideoSceneRenderer renderer(scenetest::typicalEdit(), {movingPointer(size), nullptr, VideoColorRange::standard,
                                                              nullptr, QSizeF(size), 20});
  const SceneRaster::OwnThreadOnly alone;
  double t = 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.render(frame, std::nullopt, t, size, 1.0 / 30));
    t += 1.0 / 30;
    if (t > 2.55) t = 2;
  }
}
BENCHMARK(BM_ZoomMoveFrame)->Arg(1080)->Arg(2160)->ArgName("height")->Unit(benchmark::kMillisecond);

// A frame of the export benchmark's typical edit outside its zoom's ramps: before the zoom (at 0-1 s, the picture
// shrunk into the framed look) and in its hold (4-5 s, magnified 1.8 times), drawn on the calling thread alone
// from a decoded (opaque) picture, as an export's drawing thread draws most of its frames.
void BM_ExportStillFrame(benchmark::State& state) {
  const QSize size(1920, 1080);
  const QImage frame = screenFrame(size);
  const VideoSceneRenderer renderer(scenetest::typicalEdit(), {movingPointer(size), nullptr, VideoColorRange::standard,
                                                              nullptr, QSizeF(size), 20});
  const SceneRaster::OwnThreadOnly alone;
  const double from = state.range(0) != 0 ? 4 : 0;
  double t = from;
  const double cpu = bench::processCpuSeconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.render(frame, std::nullopt, t, size, 1.0 / 30,
                                             VideoSceneRenderer::defaultSampleLimit,
                                             VideoSceneRenderer::FrameAlpha::opaque));
    t += 1.0 / 30;
    if (t > from + 1) t = from;
  }
  state.counters["cpu_ms"] = (bench::processCpuSeconds() - cpu) * 1000 / double(state.iterations());
}
BENCHMARK(BM_ExportStillFrame)->Arg(0)->Arg(1)->ArgName("zoomed")->Unit(benchmark::kMillisecond);

// A frame under the most masks an edit holds, every one over the whole picture, at 480p and 1080p: blur and
// pixelate in turn, the worst a frame's masks can cost (each reads what the one before drew), or all blurs of one
// amount, which are blurred once.
void BM_MostMasksFrame(benchmark::State& state) {
  const QSize size = state.range(0) == 480 ? QSize(854, 480) : QSize(1920, 1080);
  const QImage frame = screenFrame(size);
  const bool alternating = state.range(1) != 0;
  VideoEdit edit;
  for (std::size_t i = 0; i < VideoMask::maxCount; ++i)
    edit.masks.push_back(VideoMask::make(0, 20, QRectF(0, 0, 1, 1),
                                         alternating && i % 2 ? VideoMask::Kind::pixelate : VideoMask::Kind::blur));
  const VideoSceneRenderer renderer(edit, {nullptr, nullptr, VideoColorRange::standard, nullptr, QSizeF(size), 20});
  double t = 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.render(frame, std::nullopt, t, size, 1.0 / 30));
    t += 1.0 / 30;
    if (t > 18) t = 2;
  }
  state.counters["masks"] = double(VideoMask::maxCount);
}
BENCHMARK(BM_MostMasksFrame)
    ->ArgsProduct({{480, 1080}, {1, 0}})
    ->ArgNames({"height", "alternating"})
    ->Unit(benchmark::kMillisecond);

// The typical edit of the export benchmark, played at 60 fps through the zoom's start and hold: on a quiet machine,
// then with half its cores kept busy ("busy:1"), where a frame must not wait for band threads that get no core. A
// 30 fps recording: a new recorded frame every other refresh. The motion blur takes the editor's preview samples.
void BM_PreviewFrame(benchmark::State& state) {
  const bench::BusyLoad load(state.range(0) != 0 ? bench::BusyLoad::halfTheCores() : 0);
  const QSize size(1920, 1080);
  QImage frame = screenFrame(size);
  QImage next = screenFrame(size);
  QPainter(&next).fillRect(QRect(0, 0, size.width() / 4, size.height() / 4), QColor(40, 90, 160));
  int refresh = 0;
  const VideoSceneRenderer renderer(scenetest::typicalEdit(), {movingPointer(size), nullptr, VideoColorRange::standard, nullptr,
                                           QSizeF(size), 20});
  double t = 1.5;
  const double cpu = bench::processCpuSeconds();
  std::vector<double> walls;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Decoded frames, opaque by their format, as the player says of them.
    benchmark::DoNotOptimize(renderer.preview(frame, std::nullopt, t, QSize(960, 540), 1.0 / 60,
                                              VideoSceneRenderer::previewSampleLimit,
                                              VideoSceneRenderer::FrameAlpha::opaque));
    walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    t += 1.0 / 60;
    if (t > 6) t = 1.5;
    if (++refresh % 2 == 0) std::swap(frame, next);
  }
  // Every thread's CPU time per frame, the band threads' too: comparable on a shared machine.
  state.counters["cpu_ms"] = (bench::processCpuSeconds() - cpu) * 1000 / double(state.iterations());
  // Playback misses a refresh on its slow frames, not its mean one.
  std::sort(walls.begin(), walls.end());
  if (!walls.empty()) state.counters["p95_ms"] = walls[std::min(walls.size() - 1, walls.size() * 95 / 100)];
}
BENCHMARK(BM_PreviewFrame)->Arg(0)->Arg(1)->ArgName("busy")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QGuiApplication>(argc, argv); }
