#include "media/scene/video_auto_edits.h"

#include "capture/engine/recording/events/recording_events.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Click = RecordingEvents::Click;

RecordingEvents eventsWithClicks(std::vector<Click> clicks, bool pointerSamples = true) {
  RecordingEvents events;
  events.source.frame = {0, 0, 1000, 500};
  events.clicks = std::move(clicks);
  if (pointerSamples) events.cursor = {{.t = 0}, {.t = 1}};
  return events;
}

TEST(VideoAutoEdits, SingleClickZoomPerMotion) {
  struct Row {
    VideoZoomMotion motion;
    double start, end;
  };
  const Row rows[] = {{VideoZoomMotion::focused, 9.15, 11.6},
                      {VideoZoomMotion::smooth, 8.75, 11.6},
                      {VideoZoomMotion::instant, 9.75, 12.15}};
  for (const Row& row : rows) {
    const auto zooms = VideoAutoEdits::zoomsFromClicks(eventsWithClicks({{.t = 10, .x = 500, .y = 250}}), row.motion, 60);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_NEAR(zooms[0].start, row.start, 1e-9);
    EXPECT_NEAR(zooms[0].end, row.end, 1e-9);
    EXPECT_TRUE(zooms[0].isAutomatic);
    EXPECT_FALSE(zooms[0].focus);
    EXPECT_FALSE(zooms[0].motion);
    EXPECT_EQ(zooms[0].scale, 1.6);
  }
}

TEST(VideoAutoEdits, ClickGroupsAndScales) {
  const auto m = VideoZoomMotion::focused;
  EXPECT_EQ(VideoAutoEdits::zoomsFromClicks(eventsWithClicks({{.t = 1}, {.t = 3.5}}), m, 60).size(), 1u);
  EXPECT_EQ(VideoAutoEdits::zoomsFromClicks(eventsWithClicks({{.t = 1}, {.t = 3.6}}), m, 60).size(), 2u);
  // A release time extends the group's reach.
  EXPECT_EQ(VideoAutoEdits::zoomsFromClicks(eventsWithClicks({{.t = 1, .end = 2}, {.t = 4.4}}), m, 60).size(), 1u);
  EXPECT_EQ(VideoAutoEdits::zoomsFromClicks(eventsWithClicks({{.t = 0.3}}), m, 60)[0].start, 0);

  const auto wide = VideoAutoEdits::zoomsFromClicks(eventsWithClicks({{.t = 1, .x = 0}, {.t = 2, .x = 500}}), m, 60);
  EXPECT_EQ(wide[0].scale, 1.25);

  const auto fixed = VideoAutoEdits::zoomsFromClicks(
      eventsWithClicks({{.t = 1, .x = 100, .y = 100}, {.t = 2, .x = 300, .y = 200}}, false), m, 60);
  ASSERT_TRUE(fixed[0].focus);
  EXPECT_NEAR(fixed[0].focus->x(), 0.2, 1e-12);
  EXPECT_NEAR(fixed[0].focus->y(), 0.3, 1e-12);
}

TEST(VideoAutoEdits, NoZoomsWithoutAFrameOrTime) {
  EXPECT_TRUE(VideoAutoEdits::zoomsFromClicks(eventsWithClicks({{.t = 0.1}}), VideoZoomMotion::focused, 0.4).empty());
  RecordingEvents noFrame = eventsWithClicks({{.t = 1}});
  noFrame.source.frame = {};
  EXPECT_TRUE(VideoAutoEdits::zoomsFromClicks(noFrame, VideoZoomMotion::focused, 60).empty());
  // Clicks outside the frame's margin, after the end or at a NaN time are ignored.
  EXPECT_TRUE(VideoAutoEdits::zoomsFromClicks(eventsWithClicks({{.t = 1, .x = 1030}, {.t = 70}, {.t = NAN}}),
                                              VideoZoomMotion::focused, 60)
                  .empty());
}

TEST(VideoAutoEdits, TypingSpeedUps) {
  RecordingEvents events;
  events.typing = {{.t = 6.8, .end = 8.5}, {.t = 5, .end = 6}, {.t = 20, .end = 22}};
  const auto speeds = VideoAutoEdits::speedUpTyping(VideoEdit{}, events, 60);
  ASSERT_EQ(speeds.size(), 1u);
  EXPECT_EQ(speeds[0].start, 5);
  EXPECT_EQ(speeds[0].end, 8.5);
  EXPECT_EQ(speeds[0].rate, 2);

  VideoEdit cutInside;
  cutInside.cuts = {{.start = 8, .end = 9}};
  EXPECT_TRUE(VideoAutoEdits::speedUpTyping(cutInside, events, 60).empty());
  VideoEdit touching;
  touching.speeds = {{.start = 8.5, .end = 9}};
  EXPECT_EQ(VideoAutoEdits::speedUpTyping(touching, events, 60).size(), 1u);
  VideoEdit trimmed;
  trimmed.end = 7;
  EXPECT_TRUE(VideoAutoEdits::speedUpTyping(trimmed, events, 60).empty());
}

TEST(VideoAutoEdits, ChangingTheMotionKeepsTheArrival) {
  const VideoZoom zoom{.start = 9.15, .end = 11.6, .isAutomatic = true};
  const auto f = VideoZoomMotion::focused;
  EXPECT_NEAR(zoom.withMotion(VideoZoomMotion::instant, f, std::nullopt, 0).start, 9.75, 1e-12);
  EXPECT_NEAR(zoom.withMotion(VideoZoomMotion::smooth, f, std::nullopt, 0).start, 8.75, 1e-12);
  EXPECT_EQ(zoom.withMotion(VideoZoomMotion::smooth, f, std::nullopt, 9).start, 9);
  EXPECT_NEAR(zoom.withMotion(VideoZoomMotion::smooth, f, 10.0, 0).start, 8.75, 1e-12);
  EXPECT_EQ(zoom.withMotion(VideoZoomMotion::instant, f, 20.0, 0).start, 11.1);
  VideoZoom manual = zoom;
  manual.isAutomatic = false;
  const VideoZoom moved = manual.withMotion(VideoZoomMotion::instant, f, std::nullopt, 0);
  EXPECT_EQ(moved.start, 9.15);
  EXPECT_EQ(moved.motion, VideoZoomMotion::instant);
}

}  // namespace
}  // namespace pictavo
