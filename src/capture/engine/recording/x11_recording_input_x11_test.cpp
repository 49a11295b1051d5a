#include "capture/engine/recording/x11_recording_input.h"

#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
using Button = RecordingEvents::MouseButton;
using Move = RecordingInputEvent::Move;
using Down = RecordingInputEvent::Down;
using Up = RecordingInputEvent::Up;
using Shape = RecordingInputEvent::Shape;

constexpr double screenHeight = 1080;  // the test display's

// Another client on the test display: moves the pointer, presses buttons through XTest, and shows windows
// with cursors of its own.
class PointerPuppet : public testing::OtherXClient {
 public:
  PointerPuppet() { std::free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 4, 0), nullptr)); }

  void warp(int x, int y) {
    xcb_warp_pointer(c_, XCB_NONE, screen_->root, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
    sync();
  }
  void click(std::uint8_t button) {
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    sync();
  }

  // An override-redirect window; `pid` marks it as that process's (_NET_WM_PID).
  xcb_window_t window(QRect rect, std::optional<std::uint32_t> pid = std::nullopt) {
    const xcb_window_t w = plainWindow(rect, screen_->white_pixel, true);
    if (pid) setProcess(w, *pid);
    map(w);
    return w;
  }

  // A two-colour cursor: `shape` (w x h) shown in black, its hot spot at `hot`, named when `name` is given.
  xcb_cursor_t cursor(QRect shape, QPoint hot, const char* name = nullptr) {
    const QSize size(shape.right() + 2, shape.bottom() + 2);
    const xcb_pixmap_t bits = bitmap(size, shape);
    const xcb_cursor_t cursor = xcb_generate_id(c_);
    xcb_create_cursor(c_, cursor, bits, bits, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, std::uint16_t(hot.x()),
                      std::uint16_t(hot.y()));
    xcb_free_pixmap(c_, bits);
    if (name) xcb_xfixes_set_cursor_name(c_, cursor, std::uint16_t(std::strlen(name)), name);
    sync();
    return cursor;
  }
  void show(xcb_window_t w, xcb_cursor_t cursor) {
    xcb_change_window_attributes(c_, w, XCB_CW_CURSOR, &cursor);
    sync();
  }

 private:
  xcb_pixmap_t bitmap(QSize size, QRect filled) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, 1, pixmap, screen_->root, std::uint16_t(size.width()), std::uint16_t(size.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    std::uint32_t foreground = 0;
    xcb_create_gc(c_, gc, pixmap, XCB_GC_FOREGROUND, &foreground);
    const xcb_rectangle_t all{0, 0, std::uint16_t(size.width()), std::uint16_t(size.height())};
    xcb_poly_fill_rectangle(c_, pixmap, gc, 1, &all);
    foreground = 1;
    xcb_change_gc(c_, gc, XCB_GC_FOREGROUND, &foreground);
    const xcb_rectangle_t on{std::int16_t(filled.x()), std::int16_t(filled.y()), std::uint16_t(filled.width()),
                             std::uint16_t(filled.height())};
    xcb_poly_fill_rectangle(c_, pixmap, gc, 1, &on);
    xcb_free_gc(c_, gc);
    return pixmap;
  }
};

// What a handler received, from whichever thread it came.
class InputEvents {
 public:
  RecordingInputSource::Handler handler() {
    return [this](const RecordingInputEvent& event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    };
  }
  template <typename T>
  std::vector<T> all() const {
    std::lock_guard lock(mutex_);
    std::vector<T> found;
    for (const auto& e : events_) {
      if (const T* value = std::get_if<T>(&e.value)) found.push_back(*value);
    }
    return found;
  }
  // Downs and ups in the order they came.
  std::vector<RecordingInputEvent> buttons() const {
    std::lock_guard lock(mutex_);
    std::vector<RecordingInputEvent> found;
    for (const auto& e : events_) {
      if (std::holds_alternative<Down>(e.value) || std::holds_alternative<Up>(e.value)) found.push_back(e);
    }
    return found;
  }
  template <typename T>
  bool waitFor(std::size_t count, std::chrono::milliseconds limit = 5s) const {
    return processEventsUntil([&] { return all<T>().size() >= count; }, limit);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordingInputEvent> events_;
};

TEST(SystemRecordingInputX11, ReportsThePointerAtOnceAndThenOnlyWhenItMoves) {
  PointerPuppet puppet;
  puppet.warp(100, 200);
  SystemRecordingInput input;
  InputEvents events;
  input.start(events.handler());
  ASSERT_TRUE(events.waitFor<Move>(1));
  EXPECT_EQ(events.all<Move>().front().point, QPointF(100, screenHeight - 200));

  // Several sampling intervals with the pointer at rest: nothing more.
  processEventsUntil([] { return false; }, 120ms);
  EXPECT_EQ(events.all<Move>().size(), 1u);

  puppet.warp(101, 200);  // a move of one pixel is a move
  ASSERT_TRUE(events.waitFor<Move>(2));
  EXPECT_EQ(events.all<Move>().back().point, QPointF(101, screenHeight - 200));
  input.stop();
}

TEST(SystemRecordingInputX11, StartingAgainReportsThePositionAgainToTheNewHandlerOnly) {
  PointerPuppet puppet;
  puppet.warp(300, 40);
  SystemRecordingInput input;
  InputEvents first;
  input.start(first.handler());
  ASSERT_TRUE(first.waitFor<Move>(1));
  input.stop();

  InputEvents second;
  input.start(second.handler());
  ASSERT_TRUE(second.waitFor<Move>(1));
  EXPECT_EQ(second.all<Move>().front().point, QPointF(300, screenHeight - 40));

  // Started again while running: the earlier handler hears nothing new.
  InputEvents third;
  input.start(third.handler());
  ASSERT_TRUE(third.waitFor<Move>(1));
  const std::size_t secondMoves = second.all<Move>().size();
  puppet.warp(310, 40);
  puppet.click(1);
  ASSERT_TRUE(third.waitFor<Move>(2));
  ASSERT_TRUE(processEventsUntil([&] { return third.buttons().size() >= 2; }, 5s));
  EXPECT_EQ(second.all<Move>().size(), secondMoves);
  EXPECT_TRUE(second.buttons().empty());
  input.stop();
}

TEST(SystemRecordingInputX11, PressesGiveButtonsPositionsAndClickCounts) {
  PointerPuppet puppet;
  puppet.warp(640, 480);
  SystemRecordingInput input;
  InputEvents events;
  input.start(events.handler());
  ASSERT_TRUE(events.waitFor<Move>(1));

  puppet.click(1);
  puppet.click(1);  // the second press of a double click
  puppet.click(2);
  puppet.click(4);  // a wheel step
  puppet.click(3);
  ASSERT_TRUE(processEventsUntil([&] { return events.buttons().size() >= 8; }, 5s));
  processEventsUntil([] { return false; }, 50ms);  // nothing may follow for the wheel

  const QPointF at(640, screenHeight - 480);
  const std::vector<RecordingInputEvent> expected{
      {Down{Button::left, at, 1}},  {Up{Button::left}},  {Down{Button::left, at, 2}},  {Up{Button::left}},
      {Down{Button::other, at, 1}}, {Up{Button::other}}, {Down{Button::right, at, 1}}, {Up{Button::right}},
  };
  EXPECT_EQ(events.buttons(), expected);
  input.stop();

  // Stopped: presses are no longer heard.
  puppet.click(1);
  processEventsUntil([] { return false; }, 50ms);
  EXPECT_EQ(events.buttons().size(), 8u);
}

TEST(SystemRecordingInputX11, PressesOnOurOwnWindowsAreNotRecorded) {
  PointerPuppet puppet;
  puppet.window(QRect(500, 500, 100, 100), std::uint32_t(::getpid()));
  puppet.window(QRect(700, 500, 100, 100), std::uint32_t(::getpid()) + 1);  // another application's
  SystemRecordingInput input;
  InputEvents events;
  input.start(events.handler());

  puppet.warp(750, 550);
  puppet.click(3);
  ASSERT_TRUE(processEventsUntil([&] { return events.buttons().size() >= 2; }, 5s));
  // The pointer stays on our window until the presses have been handled: their position is looked up then.
  puppet.warp(550, 550);
  puppet.click(1);
  puppet.click(2);
  processEventsUntil([] { return false; }, 100ms);
  const std::vector<RecordingInputEvent> expected{{Down{Button::right, QPointF(750, screenHeight - 550), 1}},
                                                  {Up{Button::right}}};
  EXPECT_EQ(events.buttons(), expected);
  input.stop();
}

TEST(SystemRecordingInputX11, ReportsTheCursorImageWhenItChanges) {
  PointerPuppet puppet;
  const xcb_window_t window = puppet.window(QRect(0, 0, 400, 300));
  puppet.warp(50, 60);
  const xcb_cursor_t beam = puppet.cursor(QRect(7, 0, 3, 18), QPoint(8, 9), "xterm");
  const xcb_cursor_t block = puppet.cursor(QRect(0, 0, 11, 5), QPoint(0, 0));
  puppet.show(window, beam);

  SystemRecordingInput input;
  InputEvents events;
  input.start(events.handler());
  ASSERT_FALSE(events.all<Shape>().empty());  // the first poll runs inside start()
  const auto first = events.all<Shape>().front().shape;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, RecordingEvents::CursorKind::iBeam);
  EXPECT_EQ(first->size, QSizeF(11, 19));
  EXPECT_EQ(first->hotspot, QPointF(8, 9));
  EXPECT_EQ(QImage::fromData(first->png, "PNG").size(), QSize(22, 38));

  puppet.show(window, block);
  ASSERT_TRUE(events.waitFor<Shape>(2));
  const auto second = events.all<Shape>()[1].shape;
  ASSERT_TRUE(second);
  EXPECT_EQ(second->size, QSizeF(12, 6));
  EXPECT_EQ(second->hotspot, QPointF(0, 0));
  EXPECT_NE(second->fingerprint, first->fingerprint);

  // Back to the first image: the same shape again, and nothing while it stays.
  puppet.show(window, beam);
  ASSERT_TRUE(events.waitFor<Shape>(3));
  EXPECT_EQ(events.all<Shape>()[2].shape, first);
  processEventsUntil([] { return false; }, 250ms);
  EXPECT_EQ(events.all<Shape>().size(), 3u);
  input.stop();
}

TEST(SystemRecordingInputX11, GoingAwayOnAnotherThreadEndsEveryFeed) {
  PointerPuppet puppet;
  const xcb_window_t window = puppet.window(QRect(0, 0, 200, 200));
  puppet.warp(20, 20);
  const xcb_cursor_t dot = puppet.cursor(QRect(0, 0, 3, 3), QPoint(1, 1));
  const xcb_cursor_t bar = puppet.cursor(QRect(0, 0, 9, 2), QPoint(4, 1));
  puppet.show(window, dot);

  auto input = std::make_unique<SystemRecordingInput>();
  InputEvents events;
  input->start(events.handler());
  ASSERT_TRUE(events.waitFor<Move>(1));
  std::thread([&] { input.reset(); }).join();

  const std::size_t before = events.all<RecordingInputEvent::Shape>().size();
  puppet.show(window, bar);
  puppet.warp(30, 30);
  puppet.click(1);
  processEventsUntil([] { return false; }, 250ms);
  EXPECT_EQ(events.all<Shape>().size(), before);
  EXPECT_EQ(events.all<Move>().size(), 1u);
  EXPECT_TRUE(events.buttons().empty());
}

}  // namespace
}  // namespace pictavo
