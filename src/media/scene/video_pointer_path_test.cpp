#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/video_pointer_path.h"
#include "media/scene/video_pointer_path_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <limits>
#include <thread>

namespace pictavo {
namespace {

RecordingEvents pointerEvents(double width, double height, std::vector<RecordingEvents::CursorSample> samples) {
  RecordingEvents::Source source;
  source.frame = {0, 0, width, height};
  RecordingEvents events(10, 60, source, {}, std::nullopt);
  events.cursor = std::move(samples);
  return events;
}

// A jittery pointer drifting right and down, one sample a frame.
RecordingEvents jitteryEvents() {
  std::vector<RecordingEvents::CursorSample> samples;
  for (int i = 0; i <= 180; ++i) {
    const double t = i / 60.0;
    samples.push_back({t, 100 + 200 * t + 15 * std::sin(i * 2.3), 100 + 120 * t + 15 * std::cos(i * 1.7)});
  }
  return pointerEvents(1000, 800, samples);
}

TEST(VideoPointerPath, NoPathWithoutSamplesFrameOrDuration) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    RecordingEvents events;
    double duration;
  };
  const Row rows[] = {
      {"no samples", pointerEvents(100, 100, {}), 1},
      {"only a NaN sample", pointerEvents(100, 100, {{nan, 1, 1}}), 1},
      {"no frame", pointerEvents(0, 100, {{0, 1, 1}}), 1},
      {"no duration", pointerEvents(100, 100, {{0, 1, 1}}), 0},
      {"NaN duration", pointerEvents(100, 100, {{0, 1, 1}}), nan},
  };
  for (const Row& row : rows) EXPECT_FALSE(VideoPointerPath::make(row.events, row.duration, 0.1)) << row.name;
  EXPECT_EQ(VideoPointerPath{}.position(3), QPointF(0.5, 0.5));
}

TEST(VideoPointerPath, ThinsSamplesAndHoldsAcrossLongGaps) {
  // The sample 1 point from the first is dropped, so the blend runs from the first straight to (10, 0); the
  // 0.45 s gap after it holds the pointer still instead of drifting.
  const auto path = VideoPointerPath::make(
      pointerEvents(100, 100, {{0.05, 10, 0}, {0, 0, 0}, {0.01, 1, 0}, {0.5, 100, 0}}), 1, 0);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->points.size(), 61u);
  EXPECT_EQ(path->samples, (std::vector<VideoPointerSample>{{0, 0, 0}, {0.05, 10, 0}, {0.5, 100, 0}}));
  EXPECT_NEAR(path->points[1].x(), (1 / 60.0) / 0.05 * 0.1, 1e-12);
  EXPECT_DOUBLE_EQ(path->position(0.3).x(), 0.1);
  EXPECT_DOUBLE_EQ(path->position(0.5).x(), 1);
  EXPECT_DOUBLE_EQ(path->position(99).x(), 1);
  EXPECT_DOUBLE_EQ(path->position(-1).x(), 0);
  EXPECT_DOUBLE_EQ(path->position(std::nan("")).x(), 0);
}

TEST(VideoPointerPath, PassesExactlyThroughItsClicks) {
  RecordingEvents events = jitteryEvents();
  events.clicks = {{.t = 0.5, .x = 700, .y = 90}, {.t = 1.25, .x = 20, .y = 600}, {.t = 2.9, .x = 400, .y = 400}};
  for (double smoothing : {0.0, 0.03, 0.28, 0.45}) {
    const auto path = VideoPointerPath::make(events, 3, smoothing);
    ASSERT_TRUE(path);
    for (const auto& click : events.clicks) {
      EXPECT_EQ(path->position(click.t), QPointF(click.x / 1000, click.y / 800)) << smoothing << " at " << click.t;
      EXPECT_NE(path->position(click.t - 0.2), QPointF(click.x / 1000, click.y / 800));
    }
  }
}

TEST(VideoPointerPath, SmoothsWithoutLagging) {
  // A steady sweep: a one-way spring would trail it by about speed x smoothing; the two-way average does not.
  std::vector<RecordingEvents::CursorSample> samples;
  for (int i = 0; i <= 240; ++i) samples.push_back({i / 60.0, 240.0 * i / 60.0, 400});
  const RecordingEvents events = pointerEvents(1000, 800, samples);
  const auto smooth = VideoPointerPath::make(events, 4, 0.45);
  ASSERT_TRUE(smooth);
  EXPECT_NEAR(smooth->position(2).x(), 0.48, 1e-3);

  // Jitter is calmed; a smoothing of at most 0.001 s leaves the resampled points alone.
  const RecordingEvents jitter = jitteryEvents();
  const auto raw = VideoPointerPath::make(jitter, 3, 0.001), calm = VideoPointerPath::make(jitter, 3, 0.28);
  ASSERT_TRUE(raw && calm);
  EXPECT_EQ(raw->points, VideoPointerPath::make(jitter, 3, 0)->points);
  double rawTravel = 0, calmTravel = 0;
  for (std::size_t i = 1; i < raw->points.size(); ++i) {
    rawTravel += std::hypot(raw->points[i].x() - raw->points[i - 1].x(), raw->points[i].y() - raw->points[i - 1].y());
    calmTravel +=
        std::hypot(calm->points[i].x() - calm->points[i - 1].x(), calm->points[i].y() - calm->points[i - 1].y());
  }
  EXPECT_LT(calmTravel, rawTravel * 0.6);
}

TEST(VideoPointerPath, RelativeToACrop) {
  const auto path = VideoPointerPath::make(pointerEvents(100, 100, {{0, 50, 25}}), 0.1, 0);
  ASSERT_TRUE(path);
  const VideoPointerPath inside = path->relative(QRectF(0.25, 0.25, 0.5, 0.5));
  EXPECT_EQ(inside.position(0), QPointF(0.5, 0));
  EXPECT_EQ(inside.samples, path->samples);
  EXPECT_EQ(path->relative(QRectF(0, 0, 1, 1)).points, path->points);
  EXPECT_EQ(path->relative(QRectF(0.2, 0.2, 0, 0.5)).points, path->points);
}

TEST(VideoPointerPathCache, KeepsTheFourNewestSmoothings) {
  VideoPointerPathCache cache(std::make_shared<const RecordingEvents>(jitteryEvents()), 3);
  const auto first = cache.path(0.03);
  ASSERT_TRUE(first);
  EXPECT_EQ(cache.path(0.030000001), first);  // the same key
  std::vector<std::shared_ptr<const VideoPointerPath>> later;
  for (double smoothing : {0.1, 0.15, 0.28, 0.45}) later.push_back(cache.path(smoothing));
  const double smoothings[] = {0.1, 0.15, 0.28, 0.45};
  for (std::size_t i = 0; i < later.size(); ++i) EXPECT_EQ(cache.path(smoothings[i]), later[i]) << smoothings[i];
  const auto again = cache.path(0.03);
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->points, first->points);
  EXPECT_EQ(cache.path(0.45), later[3]);
  EXPECT_NE(cache.path(0.1), later[0]);
  EXPECT_FALSE(cache.path(std::nan("")));
  VideoPointerPathCache empty(std::make_shared<const RecordingEvents>(pointerEvents(100, 100, {})), 3);
  EXPECT_FALSE(empty.path(0.1));
}

// Threads that miss one key at once may each build it; the key must still count once towards the four.
TEST(VideoPointerPathCache, ConcurrentMissesListAKeyOnce) {
  std::vector<RecordingEvents::CursorSample> samples;
  for (int i = 0; i < 6000; ++i) samples.push_back({i / 60.0, 500 + 400 * std::sin(i * 0.01), 400});
  VideoPointerPathCache cache(std::make_shared<const RecordingEvents>(pointerEvents(1000, 800, samples)), 100);
  std::latch go(8);
  std::vector<std::jthread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      go.arrive_and_wait();
      EXPECT_TRUE(cache.path(0.2));
    });
  threads.clear();
  const auto stored = cache.path(0.2);
  for (double smoothing : {0.1, 0.15, 0.28}) ASSERT_TRUE(cache.path(smoothing));
  EXPECT_EQ(cache.path(0.2), stored);
}

// Every renderer of one recording draws the pointer from one decoding of its recorded pictures, whichever thread
// asks first; a recording without events has none.
TEST(VideoPointerPathCache, ThePointerShapesAreMadeOnceForEveryRenderer) {
  VideoPointerPathCache cache(std::make_shared<const RecordingEvents>(jitteryEvents()), 3);
  std::vector<std::shared_ptr<const VideoPointerShapes>> seen(8);
  {
    std::latch go(8);
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&, i] {
        go.arrive_and_wait();
        seen[i] = cache.shapes();
      });
  }
  ASSERT_TRUE(seen[0]);
  for (const auto& shapes : seen) EXPECT_EQ(shapes, seen[0]);
  EXPECT_EQ(cache.shapes(), seen[0]);
  VideoPointerPathCache none(nullptr, 3);
  ASSERT_TRUE(none.shapes());
  EXPECT_EQ(none.shapes(), none.shapes());
}

}  // namespace
}  // namespace pictavo
