// What the editor does first with a long recording: the pointer paths, automatic zooms and key cards of an
// hour of input, and time-map lookups between source and output time; and what each edit of a live drag costs,
// a renderer made anew.

#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/video_auto_edits.h"
#include "media/scene/video_camera.h"
#include "media/scene/video_key_card.h"
#include "media/scene/video_edit.h"
#include "media/scene/video_pointer_path.h"
#include "media/scene/video_pointer_path_cache.h"
#include "media/scene/video_scene_renderer.h"
#include "media/scene/video_time_map.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using pictavo::RecordingEvents;

constexpr double hour = 3600;

// 216,000 pointer samples (60 a second), 2,000 clicks and 5,000 keys over an hour.
const RecordingEvents& hourOfInput() {
  static const RecordingEvents events = [] {
    RecordingEvents::Source source;
    source.frame = {0, 0, 1920, 1080};
    RecordingEvents out(hour, 60, source, {}, RecordingEvents::InVideo{});
    out.cursor.reserve(216'000);
    for (long i = 0; i < 216'000; ++i)
      out.cursor.push_back({i / 60.0, 960 + 800 * std::sin(i * 0.001), 540 + 450 * std::cos(i * 0.0013)});
    // In bursts of four, so that the clicks make 500 zooms rather than one.
    for (long i = 0; i < 2'000; ++i) {
      const double t = (i / 4) * 7.2 + (i % 4) * 0.5 + 0.3;
      out.clicks.push_back({.t = t, .x = 960 + 800 * std::sin(t * 60 * 0.001), .y = 540, .end = t + 0.1});
    }
    for (long i = 0; i < 5'000; ++i)
      out.keys.push_back({i * 0.72 + 0.1, i % 40 == 0 ? QStringLiteral("⌘S") : QString(QChar(char16_t(u'a' + i % 26)))});
    return out;
  }();
  return events;
}

void BM_PointerPathOfAnHour(benchmark::State& state) {
  const RecordingEvents& events = hourOfInput();
  for (auto _ : state) benchmark::DoNotOptimize(pictavo::VideoPointerPath::make(events, hour, 0.28));
}
BENCHMARK(BM_PointerPathOfAnHour)->Unit(benchmark::kMillisecond);

void BM_AutomaticZoomsOfAnHour(benchmark::State& state) {
  const RecordingEvents& events = hourOfInput();
  for (auto _ : state)
    benchmark::DoNotOptimize(pictavo::VideoAutoEdits::zoomsFromClicks(events, pictavo::VideoZoomMotion::focused, hour));
}
BENCHMARK(BM_AutomaticZoomsOfAnHour)->Unit(benchmark::kMillisecond);

// The camera over those zooms, each following the pointer path.
void BM_CameraOfAnHour(benchmark::State& state) {
  const RecordingEvents& events = hourOfInput();
  const auto pointer = std::make_shared<const pictavo::VideoPointerPath>(
      *pictavo::VideoPointerPath::make(events, hour, 0.15));
  const auto zooms = pictavo::VideoAutoEdits::zoomsFromClicks(events, pictavo::VideoZoomMotion::focused, hour);
  for (auto _ : state)
    benchmark::DoNotOptimize(pictavo::VideoCamera(zooms, pointer, std::nullopt, pictavo::VideoZoomMotion::focused));
  state.counters["zooms"] = double(zooms.size());
}
BENCHMARK(BM_CameraOfAnHour)->Unit(benchmark::kMillisecond);

void BM_KeyCardsOfAnHour(benchmark::State& state) {
  const RecordingEvents& events = hourOfInput();
  for (auto _ : state) benchmark::DoNotOptimize(pictavo::VideoKeyCard::cards(events));
}
BENCHMARK(BM_KeyCardsOfAnHour)->Unit(benchmark::kMillisecond);

// 100,000 lookups each way through a map of an hour with `cuts` cuts and as many speed-ups.
void BM_TimeMapLookups(benchmark::State& state) {
  const long cuts = state.range(0);
  pictavo::VideoEdit edit;
  for (long i = 0; i < cuts; ++i) {
    const double at = (i + 0.5) * hour / double(cuts);
    edit.cuts.push_back({.start = at, .end = at + 1});
    edit.speeds.push_back({.start = at + 2, .end = at + 4, .rate = 2});
  }
  const pictavo::VideoTimeMap map(edit, hour);
  for (auto _ : state) {
    double sum = 0;
    for (long i = 0; i < 100'000; ++i) {
      const double t = double(i) * hour / 100'000;
      sum += map.outputTime(t) + map.sourceTime(t * 0.5);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["parts"] = double(map.parts.size());
}
BENCHMARK(BM_TimeMapLookups)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

// A minute of pointer movement with the twelve pointer pictures a recording keeps, at 64 × 64 pixels.
std::shared_ptr<const RecordingEvents> minuteWithPointerPictures() {
  static const auto events = [] {
    RecordingEvents::Source source;
    source.frame = {0, 0, 1920, 1080};
    auto out = std::make_shared<RecordingEvents>(60, 60, source, RecordingEvents::InVideo{}, RecordingEvents::InVideo{});
    for (long i = 0; i < 3'600; ++i) out->cursor.push_back({i / 60.0, 960 + 800 * std::sin(i * 0.01), 540});
    for (int id = 1; id <= 12; ++id) {
      QImage picture(64, 64, QImage::Format_ARGB32);
      picture.fill(QColor::fromHsv(id * 30, 200, 200));
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      picture.save(&buffer, "PNG");
      out->cursorShapes.push_back({id, std::nullopt, {32, 32}, {2, 2}, QString::fromLatin1(bytes.toBase64())});
      out->cursorChanges.push_back({id * 4.0, id});
    }
    return std::shared_ptr<const RecordingEvents>(std::move(out));
  }();
  return events;
}

// Each live drag report makes a renderer for the edit. 0: without the recording's path cache, every renderer
// builds the pointer path and decodes the pointer pictures again; 1: over the cache, which keeps both.
void BM_RendererOfALiveDragReport(benchmark::State& state) {
  const auto events = minuteWithPointerPictures();
  pictavo::VideoEdit edit;
  edit.cursor = pictavo::VideoCursorStyle{};
  pictavo::VideoSceneRenderer::Source source;
  source.events = events;
  source.size = QSizeF(3840, 2160);
  source.duration = 60;
  if (state.range(0) == 1) source.paths = std::make_shared<pictavo::VideoPointerPathCache>(events, 60);
  for (auto _ : state) benchmark::DoNotOptimize(pictavo::VideoSceneRenderer(edit, source));
}
BENCHMARK(BM_RendererOfALiveDragReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
