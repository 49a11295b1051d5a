#include "recording/session/recording_window_size.h"

#include "capture/engine/capture_platform.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/display/desktop_coordinates.h"
#include "recording/session/recorded_window_state.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
namespace Size = RecordingWindowSize;

// Another application's window, framed by the window manager.
class SizedClient : public testing::OtherXClient {
 public:
  xcb_window_t open(QRect rect, std::optional<QSize> minimum = std::nullopt, std::optional<QSize> maximum = std::nullopt) {
    window_ = plainWindow(rect, screen_->white_pixel, false);
    setProcess(window_, 4242);
    if (minimum || maximum) {
      std::uint32_t hints[18] = {};
      if (minimum) hints[0] |= 1u << 4, hints[5] = minimum->width(), hints[6] = minimum->height();
      if (maximum) hints[0] |= 1u << 5, hints[7] = maximum->width(), hints[8] = maximum->height();
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                          18, hints);
    }
    map(window_);
    return window_;
  }
  void iconify() {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = atom("WM_CHANGE_STATE");
    message.data.data32[0] = 3;  // IconicState
    xcb_send_event(c_, 0, screen_->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    sync();
  }
  void destroy() {
    xcb_destroy_window(c_, window_);
    sync();
  }
  bool framed() { return OtherXClient::framed(window_); }

 private:
  xcb_window_t window_ = XCB_NONE;
};

// A resize as the selection asks for it: its answer comes on the main queue, which runs meanwhile.
Size::Result resized(std::uint32_t id, QSizeF size, QRectF visible) {
  std::optional<Size::Result> answer;
  Size::resize()(id, size, visible, [&](Size::Result result) { answer = result; });
  EXPECT_TRUE(processEventsUntil([&] { return answer.has_value(); }, 5s));
  return answer.value_or(std::unexpected(Size::Failure::notFound));
}

// Global points of the screen, origin bottom-left.
QRectF screenFrame() {
  auto* server = CapturePlatform::displayServer();
  const auto coordinates = display::DesktopCoordinates::current(*server);
  const QRectF top = coordinates.toPoints(server->monitors().front().geometry);
  return QRectF(top.x(), coordinates.primaryHeight() - top.bottom(), top.width(), top.height());
}

TEST(RecordingWindowSizeWm, ResizesWithinTheVisibleFrameAndReportsWhatTheWindowTook) {
  SizedClient client;
  const auto id = client.open(QRect(100, 100, 300, 200));
  ASSERT_TRUE(processEventsUntil([&] { return client.framed(); }, 5s));
  const QRectF visible = screenFrame();

  // The window manager lists a client a moment after framing it.
  ASSERT_TRUE(processEventsUntil([&] { return RecordedWindowState::locate(id).kind == RecordedWindowState::Kind::at; }, 5s));
  const auto before = RecordedWindowState::locate(id);
  const auto made = resized(id, QSizeF(500, 400), visible);
  ASSERT_TRUE(made) << int(made.error());
  EXPECT_TRUE(Size::isSize(*made, QSizeF(500, 400)));
  // The top-left corner stays where it was (y-up: the top edge is bottom()).
  EXPECT_NEAR(made->left(), before.rect.left(), 1);
  EXPECT_NEAR(made->bottom(), before.rect.bottom(), 1);
  EXPECT_EQ(RecordedWindowState::locate(id), RecordedWindowState::at(*made));

  EXPECT_EQ(resized(id, QSizeF(visible.width() + 1, 300), visible), std::unexpected(Size::Failure::tooLarge));
  EXPECT_EQ(RecordedWindowState::locate(id), RecordedWindowState::at(*made));
  // The interface thread is not held while the window manager acts: work queued after the request runs first.
  std::optional<Size::Result> answer;
  bool ranMeanwhile = false;
  Size::resize()(id, QSizeF(520, 410), visible, [&](Size::Result result) { answer = result; });
  EXPECT_FALSE(answer);
  MainQueue::async([&] { ranMeanwhile = !answer; });
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }, 5s));
  EXPECT_TRUE(ranMeanwhile);
  EXPECT_TRUE(*answer);

  // Too close to the right edge: moved left just far enough.
  const auto atEdge = resized(id, QSizeF(visible.width() - 10, 300), visible);
  ASSERT_TRUE(atEdge);
  EXPECT_NEAR(atEdge->right(), visible.right(), 1);
}

TEST(RecordingWindowSizeWm, ConstrainedAndPinnedWindows) {
  SizedClient constrained;
  const auto limited = constrained.open(QRect(50, 50, 300, 200), std::nullopt, QSize(350, 260));
  SizedClient pinned;
  const auto fixed = pinned.open(QRect(500, 50, 300, 200), QSize(300, 200), QSize(300, 200));
  ASSERT_TRUE(processEventsUntil([&] { return constrained.framed() && pinned.framed(); }, 5s));
  const QRectF visible = screenFrame();

  const auto taken = resized(limited, QSizeF(640, 480), visible);
  ASSERT_TRUE(taken) << int(taken.error());
  EXPECT_FALSE(Size::isSize(*taken, QSizeF(640, 480)));
  EXPECT_LT(taken->width(), 640);

  const auto before = RecordedWindowState::locate(fixed);
  EXPECT_EQ(resized(fixed, QSizeF(640, 480), visible), std::unexpected(Size::Failure::fixedSize));
  EXPECT_EQ(RecordedWindowState::locate(fixed), before);
  EXPECT_EQ(resized(0x7ffffff, QSizeF(640, 480), visible), std::unexpected(Size::Failure::notFound));
}

TEST(RecordingWindowSizeWm, LocatesHiddenAndClosedWindows) {
  SizedClient client;
  const auto id = client.open(QRect(100, 100, 300, 200));
  ASSERT_TRUE(processEventsUntil([&] { return client.framed(); }, 5s));
  // The window manager lists a new window a moment after framing it.
  ASSERT_TRUE(processEventsUntil([&] { return RecordedWindowState::locate(id).kind == RecordedWindowState::Kind::at; }, 5s));
  client.iconify();
  EXPECT_TRUE(processEventsUntil([&] { return RecordedWindowState::locate(id) == RecordedWindowState::hidden(); }, 5s));
  client.destroy();
  EXPECT_TRUE(processEventsUntil([&] { return RecordedWindowState::locate(id) == RecordedWindowState::closed(); }, 5s));
}

}  // namespace
}  // namespace pictavo
