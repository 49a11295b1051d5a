#include "capture/session/keyboard_grab.h"

#include "foundation/widgets/timing/main_timers.h"
#include "platform/testing/other_x_client.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

class KeyboardGrabX11Test : public ::testing::Test {
 protected:
  KeyboardGrabX11Test() {
    MainTimers::setShared(&timers_);
    window_.setGeometry(0, 0, 50, 50);
    window_.show();
  }
  ~KeyboardGrabX11Test() override { MainTimers::setShared(nullptr); }

  ManualMainTimers timers_;
  QWidget window_{nullptr, Qt::Window | Qt::BypassWindowManagerHint};
  testing::OtherXClient other_;
};

TEST_F(KeyboardGrabX11Test, HeldGrabKeepsOthersOutUntilReleased) {
  KeyboardGrab grab(KeyboardGrab::x11Backend(), 1h);
  grab.acquire(static_cast<std::uint32_t>(window_.winId()));
  ASSERT_TRUE(grab.isHeld());
  EXPECT_FALSE(other_.canGrabKeyboard());
  grab.release();
  EXPECT_TRUE(other_.canGrabKeyboard());
}

TEST_F(KeyboardGrabX11Test, RetriesWhileAnotherClientHoldsIt) {
  other_.holdKeyboard();
  KeyboardGrab grab(KeyboardGrab::x11Backend(), 1h);
  grab.acquire(static_cast<std::uint32_t>(window_.winId()));
  EXPECT_FALSE(grab.isHeld());
  other_.letGoOfKeyboard();
  timers_.advance(KeyboardGrab::retryInterval);
  EXPECT_TRUE(grab.isHeld());
  grab.release();
}

TEST_F(KeyboardGrabX11Test, WatchdogFreesTheKeyboardWhenTheMainThreadHangs) {
  KeyboardGrab grab(KeyboardGrab::x11Backend(), 100ms);
  grab.acquire(static_cast<std::uint32_t>(window_.winId()));
  ASSERT_TRUE(grab.isHeld());
  // The main timers never run: the main thread gives no sign of life.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  bool freed = false;
  while (!freed && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    freed = other_.canGrabKeyboard();
  }
  EXPECT_TRUE(freed);
}

}  // namespace
}  // namespace pictavo
