#include "capture/session/keyboard_grab.h"

#include "foundation/widgets/timing/main_timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

class KeyboardGrabTest : public ::testing::Test {
 protected:
  KeyboardGrabTest() { MainTimers::setShared(&timers_); }
  ~KeyboardGrabTest() override { MainTimers::setShared(nullptr); }

  KeyboardGrab::Backend backend() {
    return {[this](std::uint32_t window) {
              windows_.push_back(window);
              return refusals_-- <= 0;
            },
            [this] {
              {
                std::lock_guard guard(ungrabLock_);
                ++ungrabs_;
              }
              ungrabbed_.notify_all();
            }};
  }

  // Main timers never run here: no beats, as when the main thread hangs, so the watchdog lets go on its own.
  void waitForTheWatchdog() {
    std::unique_lock guard(ungrabLock_);
    ungrabbed_.wait_for(guard, 10s, [this] { return ungrabs_ > 0; });
  }

  ManualMainTimers timers_;
  int refusals_ = 0;
  std::vector<std::uint32_t> windows_;
  std::atomic<int> ungrabs_{0};
  std::mutex ungrabLock_;
  std::condition_variable ungrabbed_;
};

TEST_F(KeyboardGrabTest, RetriesWhileAnotherClientHoldsTheKeyboard) {
  KeyboardGrab grab(backend(), 1h);
  refusals_ = 3;
  grab.acquire(7);
  EXPECT_FALSE(grab.isHeld());
  EXPECT_TRUE(grab.isRetrying());
  timers_.advance(KeyboardGrab::retryInterval * 3);
  EXPECT_TRUE(grab.isHeld());
  EXPECT_EQ(windows_, (std::vector<std::uint32_t>{7, 7, 7, 7}));
}

TEST_F(KeyboardGrabTest, GivesUpAfterTheRetryLimit) {
  KeyboardGrab grab(backend(), 1h);
  refusals_ = 1000;
  grab.acquire(7);
  timers_.advance(KeyboardGrab::retryInterval * (KeyboardGrab::retryLimit + 5));
  EXPECT_FALSE(grab.isHeld());
  EXPECT_FALSE(grab.isRetrying());
  EXPECT_EQ(static_cast<int>(windows_.size()), KeyboardGrab::retryLimit);
}

// The holder hears once when the grab is given up, never after it let go or once the grab held.
TEST_F(KeyboardGrabTest, TellsOfAGrabGivenUpOnly) {
  struct Case {
    int refusals;
    bool releases;
    int told;
  };
  for (const Case c : {Case{1000, false, 1}, Case{1000, true, 0}, Case{3, false, 0}}) {
    SCOPED_TRACE(c.refusals);
    KeyboardGrab grab(backend(), 1h);
    refusals_ = c.refusals;
    int told = 0;
    grab.acquire(7, [&told] { ++told; });
    if (c.releases) grab.release();
    timers_.advance(KeyboardGrab::retryInterval * (KeyboardGrab::retryLimit + 5));
    EXPECT_EQ(told, c.told);
    grab.release();
  }
}

TEST_F(KeyboardGrabTest, ReleaseStopsRetryingAndUngrabsOnlyAHeldGrab) {
  KeyboardGrab grab(backend(), 1h);
  refusals_ = 2;
  grab.acquire(7);
  grab.release();
  timers_.advance(1s);
  EXPECT_FALSE(grab.isHeld());
  EXPECT_EQ(windows_.size(), 1u);
  EXPECT_EQ(ungrabs_, 0);

  refusals_ = 0;
  grab.acquire(8);
  ASSERT_TRUE(grab.isHeld());
  grab.release();
  grab.release();
  EXPECT_EQ(ungrabs_, 1);
}

TEST_F(KeyboardGrabTest, WatchdogReleasesWhenTheMainThreadStopsBeating) {
  KeyboardGrab grab(backend(), 50ms);
  grab.acquire(7);
  ASSERT_TRUE(grab.isHeld());
  waitForTheWatchdog();
  EXPECT_EQ(ungrabs_, 1);
  EXPECT_FALSE(grab.isHeld());
  grab.release();
  EXPECT_EQ(ungrabs_, 1);
}

TEST_F(KeyboardGrabTest, TheKeyboardIsTakenBackWhenTheMainThreadRecovers) {
  KeyboardGrab grab(backend(), 200ms);
  grab.acquire(7);
  ASSERT_TRUE(grab.isHeld());
  waitForTheWatchdog();
  ASSERT_EQ(ungrabs_, 1);
  // The main thread runs again, the session still open: its keys must reach it again.
  timers_.advance(200ms);
  EXPECT_EQ(windows_, (std::vector<std::uint32_t>{7, 7}));

  // Once the session let go, a late beat takes nothing.
  grab.release();
  timers_.advance(1s);
  EXPECT_EQ(windows_, (std::vector<std::uint32_t>{7, 7}));
}

}  // namespace
}  // namespace pictavo
