#include "settings/shortcut_recorder_button.h"

#include "capture/session/keyboard_grab.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "settings/fake_hot_keys.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Another client holding the keyboard when recording starts (a menu closing, a key still down) must not leave the
// recorder without its grab: keys the window manager binds would then never reach it.
TEST(ShortcutRecorderButtonX11Test, TakesTheKeyboardOnceAnotherClientLetsGo) {
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  testing::OtherXClient other;
  FakeHotKeys hotKeys;
  QWidget window(nullptr, Qt::Window | Qt::BypassWindowManagerHint);
  auto* button = new ShortcutRecorderButton(AppAction::captureArea, hotKeys);
  (new QVBoxLayout(&window))->addWidget(button);
  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return button->isVisible(); }));

  other.holdKeyboard();
  button->startRecording();
  ASSERT_TRUE(button->isRecording());
  other.letGoOfKeyboard();
  timers.advance(KeyboardGrab::retryInterval);
  EXPECT_FALSE(other.canGrabKeyboard());

  button->stopRecording();
  EXPECT_TRUE(other.canGrabKeyboard());
  MainTimers::setShared(nullptr);
}

}  // namespace
}  // namespace pictavo
