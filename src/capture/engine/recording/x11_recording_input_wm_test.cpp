#include "capture/engine/recording/x11_recording_input.h"

#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include <unistd.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

// A managed window of this process under the window manager, which puts it inside a frame of its own.
class FramedClient : public testing::OtherXClient {
 public:
  void open(QRect rect) {
    client_ = plainWindow(rect, screen_->white_pixel, false);
    setProcess(client_, std::uint32_t(::getpid()));
    map(client_);
  }
  // Once the window manager has put the client inside a frame of its own.
  bool framed() { return OtherXClient::framed(client_); }
  // The client's centre on the root window, wherever the window manager placed it.
  QPoint centre() {
    const QRect placed = rootGeometry(client_).value_or(QRect());
    return placed.topLeft() + QPoint(placed.width() / 2, placed.height() / 2);
  }
  void pressAt(QPoint at, std::uint8_t button) {
    xcb_warp_pointer(c_, XCB_NONE, screen_->root, 0, 0, 0, 0, std::int16_t(at.x()), std::int16_t(at.y()));
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    sync();
  }

 private:
  xcb_window_t client_ = XCB_NONE;
};

TEST(SystemRecordingInputWm, PressesInsideOurFramedWindowsAreNotRecorded) {
  FramedClient client;
  client.open(QRect(200, 200, 300, 200));
  ASSERT_TRUE(processEventsUntil([&] { return client.framed(); }, 5s));

  std::mutex mutex;
  std::vector<RecordingInputEvent> buttons;
  SystemRecordingInput input;
  input.start([&](const RecordingInputEvent& event) {
    if (std::holds_alternative<RecordingInputEvent::Move>(event.value)) return;
    if (std::holds_alternative<RecordingInputEvent::Shape>(event.value)) return;
    std::lock_guard lock(mutex);
    buttons.push_back(event);
  });
  auto count = [&] {
    std::lock_guard lock(mutex);
    return buttons.size();
  };

  const QPoint inside = client.centre();
  client.pressAt(QPoint(1900, 1060), 1);  // the desktop
  ASSERT_TRUE(processEventsUntil([&] { return count() >= 2; }, 5s));
  client.pressAt(inside, 1);  // inside the client, in its frame
  processEventsUntil([] { return false; }, 100ms);
  EXPECT_EQ(count(), 2u);
  input.stop();
}

}  // namespace
}  // namespace pictavo
