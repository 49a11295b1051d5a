#include "capture/engine/recording/camera_capture.h"
#include "capture/engine/recording/recording_test_support.h"
#include "capture/engine/recording/screen_recorder.h"
#include "capture/engine/recording/x11_recording_input.h"
#include "capture/engine/recording/x11_recording_source.h"
#include "platform/testing/event_loop.h"
#include "platform/x11/x11_display_server.h"


#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// The user's hand: pointer moves and presses through XTest, as real devices would deliver them.
class LiveHand {
 public:
  LiveHand() : c_(xcb_connect(nullptr, nullptr)) { root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }
  ~LiveHand() { xcb_disconnect(c_); }
  LiveHand(const LiveHand&) = delete;
  LiveHand& operator=(const LiveHand&) = delete;

  void moveTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
  void press(std::uint8_t button) { fake(XCB_BUTTON_PRESS, button); }
  void release(std::uint8_t button) { fake(XCB_BUTTON_RELEASE, button); }

 private:
  void fake(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0) {
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, root_, std::int16_t(x), std::int16_t(y), 0);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
};

// Everything live at once: the screen and the pointer of the test display, and a camera (FFmpeg's paced test
// picture through the same capture code a V4L2 camera uses) feeding the engine's camera track.
TEST(X11RecordingLiveTest, PointerClicksAndCameraOfALiveRecordingReachTheEventsAndTheCameraMovie) {
  auto display = x11::connectX11();
  ASSERT_NE(display, nullptr);
  auto source = std::make_shared<X11RecordingSource>(display.get());
  auto input = std::make_shared<SystemRecordingInput>(display.get());
  std::optional<ScreenRecorder::Outcome> outcome;
  auto engine = ScreenRecorder::make(source, input, &MediaTime::now,
                                     fs::temp_directory_path() / "Recordings-in-progress", false, true);
  engine->freeSpace = [](const fs::path&) { return std::optional<std::int64_t>(); };
  engine->onFinish = [&outcome](ScreenRecorder::Outcome o) { outcome = std::move(o); };

  RecordingOptions o = recording_test::plainLiveOptions();
  o.showsClicks = true;
  o.showsCamera = true;
  const auto started = recording_test::startLive(*engine, *display, QRect(0, 0, 320, 240), o, QStringLiteral("Live"));
  ASSERT_EQ(started, std::nullopt) << started->message().toStdString();

  const auto sink = engine->cameraFrameSink();
  ASSERT_TRUE(sink);
  CameraCapture camera;
  std::optional<CameraCaptureError> cameraFailure;
  camera.start(QStringLiteral("lavfi"), QStringLiteral("testsrc2=size=640x480:rate=30,realtime"), sink,
               [&](const CameraCaptureError& e) { cameraFailure = e; });

  LiveHand hand;
  hand.moveTo(40, 30);
  recording_test::runEventsFor(500);
  hand.moveTo(100, 80);
  recording_test::runEventsFor(200);
  hand.press(1);
  hand.release(1);
  recording_test::runEventsFor(1000);
  camera.stop();
  ASSERT_FALSE(cameraFailure) << cameraFailure->message().toStdString();
  engine->stop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();

  ASSERT_TRUE((*outcome)->eventsURL);
  const auto events = RecordingEvents::load(*(*outcome)->eventsURL);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->source.kind, RecordingEvents::SourceKind::area);
  EXPECT_EQ(events->source.frame, (RecordingEvents::Rect{0, 0, 320, 240}));
  // Positions are points from the area's top-left corner, y down; the test display has one point per pixel.
  const bool sawPointer = std::ranges::any_of(events->cursor, [](const auto& s) { return s.x == 100 && s.y == 80; });
  EXPECT_TRUE(sawPointer);
  ASSERT_EQ(events->clicks.size(), 1u);
  EXPECT_EQ(events->clicks[0].button, RecordingEvents::MouseButton::left);
  EXPECT_EQ(events->clicks[0].count, 1);
  EXPECT_EQ(events->clicks[0].x, 100);
  EXPECT_EQ(events->clicks[0].y, 80);
  EXPECT_TRUE(events->clicks[0].end);

  ASSERT_TRUE(events->camera);
  EXPECT_EQ(events->camera->size, (RecordingEvents::Size{640, 480}));
  ASSERT_TRUE((*outcome)->cameraURL);
  const auto cameraInfo = recording_test::probe(*(*outcome)->cameraURL);
  ASSERT_FALSE(cameraInfo.is_discarded());
  EXPECT_EQ(cameraInfo["streams"][0]["codec_name"], "h264");
  const double cameraDuration = recording_test::number(cameraInfo["format"]["duration"]);
  const double screenDuration = recording_test::number(recording_test::probe((*outcome)->fileURL)["format"]["duration"]);
  EXPECT_GT(cameraDuration, 0.5);
  EXPECT_LE(cameraDuration, screenDuration + 0.1);
  fs::remove_all((*outcome)->fileURL.parent_path());
}

}  // namespace
}  // namespace pictavo
