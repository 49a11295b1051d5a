#include "recording/session/recording_services.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/recording/recording_test_support.h"
#include "media/scene/video_edit.h"
#include "recording/session/recording_recovery.h"
#include "recording/session/screen_recorder_engine.h"
#include "platform/display/desktop_coordinates.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

void movePointerTo(int x, int y) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(x), std::int16_t(y), 0);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

// The application's own engine: what it records must carry the pointer the editor draws from the events.
TEST(RecordingServicesX11Test, TheDefaultEngineRecordsPointerSamplesIntoTheEvents) {
  const auto made = RecordingServices::engine()();
  EXPECT_NE(made, RecordingServices::engine()());
  auto engine = std::dynamic_pointer_cast<ScreenRecorderEngine>(made);
  ASSERT_TRUE(engine);
  ASSERT_TRUE(engine->recorder()->repair);
  engine->recorder()->freeSpace = [](const std::filesystem::path&) { return std::optional<std::int64_t>(); };
  std::optional<RecordingEngine::Outcome> outcome;
  engine->onFinish = [&](RecordingEngine::Outcome o) { outcome = std::move(o); };

  display::DisplayServer* display = CapturePlatform::displayServer();
  ASSERT_TRUE(display);
  const QRectF area = display::DesktopCoordinates::current(*display).toPoints(QRect(0, 0, 320, 240));
  const RecordingTarget target{display->monitors().front().id, area, std::nullopt,
                               QStringLiteral("Live"), std::nullopt};
  std::optional<std::optional<RecordingEngineError>> started;
  RecordingOptions options = recording_test::plainLiveOptions();
  options.showsCursor = true;
  engine->start(target, options, {}, [&](auto error) { started = error; });
  ASSERT_TRUE(processEventsUntil([&] { return started.has_value(); }));
  ASSERT_FALSE(*started);
  const auto folder = *engine->recorder()->folder();
  EXPECT_EQ(folder.parent_path(), RecordingRecovery::directory());

  movePointerTo(30, 20);
  recording_test::runEventsFor(400);
  movePointerTo(120, 90);
  recording_test::runEventsFor(600);
  engine->stop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value());
  const RecordingResult& result = **outcome;
  ASSERT_TRUE(result.eventsURL);
  const auto events = RecordingEvents::load(*result.eventsURL);
  ASSERT_TRUE(events);
  EXPECT_TRUE(std::ranges::any_of(events->cursor, [](const auto& s) { return s.x == 120 && s.y == 90; }))
      << events->cursor.size() << " samples";
  // The pointer is not in the picture, so the first edit draws it.
  ASSERT_TRUE(result.edit);
  const auto edit = VideoEdit::fromJsonText(*result.edit);
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->cursor.has_value());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pictavo
