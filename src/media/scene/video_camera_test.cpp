#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/video_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

VideoZoom zoomAt(double start, double end, double scale, std::optional<QPointF> focus = std::nullopt) {
  VideoZoom zoom;
  zoom.start = start;
  zoom.end = end;
  zoom.scale = scale;
  zoom.focus = focus;
  return zoom;
}

std::vector<std::pair<double, double>> keyTimes(const VideoCamera& camera) {
  std::vector<std::pair<double, double>> out;
  for (const auto& key : camera.keys()) out.emplace_back(std::round(key.time * 1e9) / 1e9, key.scale);
  return out;
}

TEST(VideoCamera, KeysOfOneZoom) {
  const VideoCamera camera({zoomAt(2, 5, 3, QPointF(0.2, 0.7))}, nullptr, std::nullopt, VideoZoomMotion::focused);
  EXPECT_EQ(keyTimes(camera), (std::vector<std::pair<double, double>>{{2, 1}, {2.6, 3}, {4.4, 3}, {5, 1}}));
  EXPECT_EQ(camera.state(2), VideoCameraState{});
  EXPECT_EQ(camera.state(5), VideoCameraState{});
  // Halfway up the ramp the smootherstep is 0.5, so the scale is halfway in logarithms.
  const VideoCameraState ramping = camera.state(2.3);
  EXPECT_NEAR(ramping.scale, std::sqrt(3.0), 1e-12);
  EXPECT_EQ(ramping.focus, QPointF(0.2, 0.7));
  EXPECT_NEAR(camera.state(2.1).scale, std::exp(std::log(3.0) * smootherstep(0.1 / 0.6)), 1e-12);
  EXPECT_DOUBLE_EQ(camera.state(3).scale, 3);

  EXPECT_EQ(camera.zoomAmount(1), 0);
  EXPECT_EQ(camera.zoomAmount(3.5), 1);
  EXPECT_NEAR(camera.zoomAmount(2.3), 0.5, 1e-12);
  EXPECT_LT(camera.zoomAmount(2.1), camera.zoomAmount(2.3));
  EXPECT_EQ(camera.zoomAmount(6), 0);
}

TEST(VideoCamera, ClosedZoomsJoinAndShortOnesMakeNoKeys) {
  const VideoCamera camera({zoomAt(5.5, 7, 3, QPointF(0.8, 0.8)), zoomAt(2, 5, 2, QPointF(0.2, 0.2)),
                            zoomAt(9, 9.005, 2)},
                           nullptr, std::nullopt, VideoZoomMotion::instant);
  // Instant zooms have no ramps; 0.5 s apart the camera goes straight from one into the next.
  EXPECT_EQ(keyTimes(camera), (std::vector<std::pair<double, double>>{{2, 1}, {2, 2}, {5, 2}, {5.5, 3}, {7, 3}, {7, 1}}));
  const VideoCameraState between = camera.state(5.25);
  EXPECT_NEAR(between.scale, std::sqrt(6.0), 1e-12);
  EXPECT_NEAR(between.focus.x(), 0.5, 1e-12);
  EXPECT_EQ(camera.zoomAmount(5.25), 1);

  // A zoom inside a cut has no output length.
  VideoEdit edit;
  edit.cuts = {{.start = 1, .end = 3}};
  const VideoCamera cut({zoomAt(1.5, 2.5, 2)}, nullptr, VideoTimeMap(edit, 10), VideoZoomMotion::focused);
  EXPECT_TRUE(cut.keys().empty());
  EXPECT_EQ(cut.state(2), VideoCameraState{});
}

TEST(VideoCamera, KeysAreInOutputTime) {
  VideoEdit edit;
  edit.cuts = {{.start = 0, .end = 1}};
  edit.speeds = {{.start = 2, .end = 4, .rate = 2}};
  const VideoCamera camera({zoomAt(1.5, 6, 2, QPointF(0.5, 0.5))}, nullptr, VideoTimeMap(edit, 10),
                           VideoZoomMotion::smooth);
  EXPECT_EQ(keyTimes(camera), (std::vector<std::pair<double, double>>{{0.5, 1}, {1.5, 2}, {3, 2}, {4, 1}}));
}

RecordingEvents steppingPointer() {
  RecordingEvents::Source source;
  source.frame = {0, 0, 1000, 1000};
  RecordingEvents events(10, 60, source, {}, std::nullopt);
  // At (0.3, 0.3), a small wiggle at 2 s, then over to (0.8, 0.8) at 3 s.
  events.cursor = {{0, 300, 300}, {2, 350, 350}, {3, 800, 800}};
  return events;
}

TEST(VideoCamera, AFollowingZoomAimsCalmly) {
  const auto pointer = std::make_shared<const VideoPointerPath>(*VideoPointerPath::make(steppingPointer(), 10, 0));
  const VideoCamera camera({zoomAt(1, 8, 2)}, pointer, std::nullopt, VideoZoomMotion::focused);
  // A wiggle of a tenth of the window leaves the aim where it was.
  EXPECT_EQ(camera.aim(0, 2.5), QPointF(0.3, 0.3));
  EXPECT_EQ(camera.state(2.5).focus, QPointF(0.3, 0.3));
  // The jump is followed by a spring, held half a window from the edges.
  const QPointF early = camera.aim(0, 3.1), late = camera.aim(0, 6);
  EXPECT_GT(early.x(), 0.3);
  EXPECT_LT(early.x(), 0.7);
  EXPECT_NEAR(late.x(), 0.75, 1e-3);
  EXPECT_NEAR(late.y(), 0.75, 1e-3);

  const VideoCamera blind({zoomAt(1, 8, 2)}, nullptr, std::nullopt, VideoZoomMotion::focused);
  EXPECT_EQ(blind.state(4).focus, QPointF(0.5, 0.5));
}

TEST(VideoCamera, VisibleWindow) {
  EXPECT_EQ(VideoCamera::visibleRect(2, QPointF(0.9, 0.1)), QRectF(0.5, 0, 0.5, 0.5));
  EXPECT_EQ(VideoCamera::visibleRect(0.5, QPointF(0.9, 0.1)), QRectF(0, 0, 1, 1));
  EXPECT_EQ(VideoCamera::panFraction(2, QPointF(0.9, 0.5)), QPointF(1, 0.5));
  EXPECT_EQ(VideoCamera::panFraction(1, QPointF(0.9, 0.2)), QPointF(0.9, 0.2));
}

}  // namespace
}  // namespace pictavo
