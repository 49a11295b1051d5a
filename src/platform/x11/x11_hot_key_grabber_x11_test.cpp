#include "platform/x11/x11_hot_key_grabber.h"

#include "platform/testing/event_loop.h"
#include "platform/testing/typing_x_client.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t altKeysym = 0xffe9;
constexpr std::uint32_t superKeysym = 0xffeb;
constexpr std::uint32_t mKeysym = 'm';
constexpr std::uint32_t storedM = 46;
constexpr std::uint32_t altSuper = 0x800 | 0x1000;  // stored modifier bits

xcb_connection_t* applicationConnection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

void syncApplication() {
  std::free(xcb_get_input_focus_reply(applicationConnection(), xcb_get_input_focus(applicationConnection()), nullptr));
}

// Takes the keyboard for a window of this process, as a selection or a recording bar does, until let go.
class KeyboardHolder {
 public:
  KeyboardHolder() : c_(applicationConnection()) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 20, 20, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(c_, window_);
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c_, xcb_grab_keyboard(c_, 1, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    held_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
  }
  ~KeyboardHolder() {
    letGo();
    xcb_destroy_window(c_, window_);
    syncApplication();
  }
  bool held() const { return held_; }
  void letGo() {
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    syncApplication();
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
  bool held_ = false;
};

// Where the release of a shortcut's keys goes when this process took the keyboard while they were down: to
// the window of that grab, or (the grab already ended) to the focused window of another application.
enum class Release { toOurGrab, toAnotherApplication };

class X11HotKeyGrabberReleaseX11Test : public ::testing::TestWithParam<Release> {};

// The shortcut opens something that takes the keyboard while the keys are still down, so their release does
// not come as the shortcut's: the next press is a new press all the same, not a key still held.
TEST_P(X11HotKeyGrabberReleaseX11Test, APressWhoseReleaseWentElsewhereLeavesTheNextPressCounted) {
  testing::TypingXClient user;
  // The user works in another application.
  testing::OtherXClient other;
  const xcb_window_t focused = other.plainWindow(QRect(0, 0, 60, 60), 0x808080, true);
  other.map(focused);
  xcb_set_input_focus(other.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, focused, XCB_CURRENT_TIME);
  other.sync();
  std::unique_ptr<X11HotKeyGrabber> grabber = X11HotKeyGrabber::make();
  ASSERT_TRUE(grabber);
  int presses = 0;
  grabber->onPress = [&](int, double) { ++presses; };
  ASSERT_TRUE(grabber->grab(1, storedM, altSuper));  // Alt+Super+M

  for (int round = 1; round <= 2; ++round) {
    user.fakeKey(XCB_KEY_PRESS, altKeysym);
    user.fakeKey(XCB_KEY_PRESS, superKeysym);
    user.fakeKey(XCB_KEY_PRESS, mKeysym);
    user.sync();
    ASSERT_TRUE(processEventsUntil([&] { return presses == round; }, 10s)) << "round " << round;
    KeyboardHolder holder;
    ASSERT_TRUE(holder.held());
    if (GetParam() == Release::toAnotherApplication) holder.letGo();
    user.fakeKey(XCB_KEY_RELEASE, mKeysym);
    user.fakeKey(XCB_KEY_RELEASE, superKeysym);
    user.fakeKey(XCB_KEY_RELEASE, altKeysym);
    user.sync();  // delivered before the grab below ends
  }
  EXPECT_EQ(presses, 2);
}

INSTANTIATE_TEST_SUITE_P(, X11HotKeyGrabberReleaseX11Test,
                         ::testing::Values(Release::toOurGrab, Release::toAnotherApplication), [](const auto& info) {
                           return std::string(info.param == Release::toOurGrab ? "ToOurGrab" : "ToAnotherApplication");
                         });

// A key held down repeats: one press, however long it is held.
TEST(X11HotKeyGrabberX11Test, AHeldKeysRepeatsAreOnePress) {
  testing::TypingXClient user;
  std::unique_ptr<X11HotKeyGrabber> grabber = X11HotKeyGrabber::make();
  ASSERT_TRUE(grabber);
  int presses = 0;
  grabber->onPress = [&](int, double) { ++presses; };
  ASSERT_TRUE(grabber->grab(1, storedM, altSuper));

  user.fakeKey(XCB_KEY_PRESS, altKeysym);
  user.fakeKey(XCB_KEY_PRESS, superKeysym);
  user.fakeKey(XCB_KEY_PRESS, mKeysym);
  user.sync();
  ASSERT_TRUE(processEventsUntil([&] { return presses == 1; }, 10s));
  // The server's own repeats, at its default delay and rate.
  processEventsUntil([] { return false; }, 1500ms);
  user.fakeKey(XCB_KEY_RELEASE, mKeysym);
  user.fakeKey(XCB_KEY_RELEASE, superKeysym);
  user.fakeKey(XCB_KEY_RELEASE, altKeysym);
  user.sync();
  processEventsUntil([] { return false; }, 300ms);
  EXPECT_EQ(presses, 1);
}

// Every change of the key map (a tool typing a character the layout lacks, another keyboard) is heard: one
// that moves none of the shortcuts' keys must not give them back for a moment, or a press then is lost.
TEST(X11HotKeyGrabberX11Test, KeyMapChangesThatMoveNoShortcutLoseNoPress) {
  std::unique_ptr<X11HotKeyGrabber> grabber = X11HotKeyGrabber::make();
  ASSERT_TRUE(grabber);
  std::atomic<int> presses = 0;
  grabber->onPress = [&](int id, double) {
    if (id == 11) ++presses;
  };
  // Alt+Super with A, S, D, ... as the application holds a dozen shortcuts.
  for (std::uint32_t letter = 0; letter < 10; ++letter) ASSERT_TRUE(grabber->grab(int(letter) + 1, letter, altSuper));
  ASSERT_TRUE(grabber->grab(11, storedM, altSuper));

  constexpr int sent = 200;
  std::atomic<bool> typed = false;
  std::thread user([&] {
    testing::TypingXClient typist;
    xcb_connection_t* c = typist.connection();
    const xcb_keycode_t spare = 8;  // no key of the layout
    const xcb_keycode_t m = typist.keycode(mKeysym);
    for (int i = 0; i < sent; ++i) {
      if (i % 4 == 0) {
        const xcb_keysym_t symbol = (i / 4) % 2 ? 0x1008ff2a : 0;
        xcb_change_keyboard_mapping(c, 1, spare, 1, &symbol);
      }
      typist.fakeKey(XCB_KEY_PRESS, altKeysym);
      typist.fakeKey(XCB_KEY_PRESS, superKeysym);
      // A millisecond later than the last release of M: a press at the time of that release is taken for the
      // server's own repeat.
      xcb_test_fake_input(c, XCB_KEY_PRESS, m, 1, XCB_NONE, 0, 0, 0);
      for (const std::uint32_t up : {mKeysym, superKeysym, altKeysym}) typist.fakeKey(XCB_KEY_RELEASE, up);
      typist.sync();
    }
    typed = true;
  });
  processEventsUntil([&] { return typed && presses == sent; }, 60s);
  user.join();
  processEventsUntil([&] { return presses == sent; }, 2s);
  EXPECT_EQ(presses, sent);
}

}  // namespace
}  // namespace pictavo
