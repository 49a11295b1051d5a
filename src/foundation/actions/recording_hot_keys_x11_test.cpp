#include "foundation/actions/recording_hot_keys.h"

#include "platform/testing/event_loop.h"
#include "platform/testing/typing_x_client.h"
#include "platform/x11/x11_hot_key_grabber.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pictavo {
namespace {

constexpr std::uint32_t controlKeysym = 0xffe3;
constexpr std::uint32_t shiftKeysym = 0xffe1;
constexpr std::uint32_t altKeysym = 0xffe9;

// Another application: it types through XTest and tries to take combinations for itself.
class Neighbour : public testing::TypingXClient {
 public:
  void chord(std::vector<std::uint32_t> modifiers, std::uint32_t key) {
    for (const std::uint32_t modifier : modifiers) fakeKey(XCB_KEY_PRESS, modifier);
    fakeKey(XCB_KEY_PRESS, key);
    fakeKey(XCB_KEY_RELEASE, key);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
      fakeKey(XCB_KEY_RELEASE, *modifier);
    sync();
  }
  // True when the combination was free (it is given back at once).
  bool canTake(std::uint16_t modifiers, std::uint32_t key) {
    const xcb_keycode_t code = keycode(key);
    xcb_generic_error_t* error = xcb_request_check(
        c_, xcb_grab_key_checked(c_, 1, screen_->root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool taken = error == nullptr;
    std::free(error);
    if (taken) xcb_ungrab_key(c_, code, screen_->root, modifiers);
    sync();
    return taken;
  }
};

constexpr KeyCombo commandShiftR{15, KeyCombo::command | KeyCombo::shift};
constexpr KeyCombo commandShiftP{35, KeyCombo::command | KeyCombo::shift};
constexpr std::uint16_t controlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

// Waits until the server has handled what the application sent: another client's request may overtake it.
void syncApplication() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
}

// Runs the main loop until `count` reaches `wanted`, then a little longer for presses that should not come.
void settle(const int& count, int wanted) {
  processEventsUntil([&] { return count >= wanted; }, std::chrono::seconds(10));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
}

TEST(RecordingHotKeysX11Test, APressReachesTheHandlerUntilTheSetIsCleared) {
  Neighbour neighbour;
  RecordingHotKeys keys;
  int presses = 0;
  ASSERT_TRUE(keys.register_(commandShiftR, [&] { ++presses; }));
  EXPECT_FALSE(neighbour.canTake(controlShift, 'r'));

  neighbour.chord({controlKeysym, shiftKeysym}, 'r');
  settle(presses, 1);
  EXPECT_EQ(presses, 1);

  keys.unregisterAll();
  syncApplication();
  EXPECT_TRUE(neighbour.canTake(controlShift, 'r')) << "cleared keys go back to the desktop";
  neighbour.chord({controlKeysym, shiftKeysym}, 'r');
  processEventsUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(presses, 1);
}

TEST(RecordingHotKeysX11Test, AnotherOwnersSetKeepsItsKeysWhenTheFirstIsCleared) {
  Neighbour neighbour;
  RecordingHotKeys recording;
  RecordingHotKeys panel;
  int pauses = 0;
  int panelPresses = 0;
  ASSERT_TRUE(recording.register_(commandShiftR, [&] { ++pauses; }));
  // One process cannot hold a combination twice: releasing one holder would silently release the other.
  EXPECT_FALSE(panel.register_(commandShiftR, [&] { ++panelPresses; }));
  ASSERT_TRUE(panel.register_(commandShiftP, [&] { ++panelPresses; }));

  recording.unregisterAll();
  EXPECT_FALSE(neighbour.canTake(controlShift, 'p'));
  neighbour.chord({controlKeysym, shiftKeysym}, 'p');
  settle(panelPresses, 1);
  EXPECT_EQ(panelPresses, 1);
  EXPECT_EQ(pauses, 0);

  ASSERT_TRUE(recording.register_(commandShiftR, [&] { ++pauses; })) << "free again once its holder let go";
  neighbour.chord({controlKeysym, shiftKeysym}, 'r');
  settle(pauses, 1);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(panelPresses, 1);
}

TEST(RecordingHotKeysX11Test, ThePermanentShortcutsStayApartFromTheTemporaryOnes) {
  Neighbour neighbour;
  // The shell's permanent shortcuts go through a grabber of their own.
  std::unique_ptr<X11HotKeyGrabber> shell = X11HotKeyGrabber::make();
  ASSERT_TRUE(shell);
  std::vector<int> shellPresses;
  shell->onPress = [&](int id, double) { shellPresses.push_back(id); };
  ASSERT_TRUE(shell->grab(1, 6, KeyCombo::option));  // Alt+Z

  RecordingHotKeys keys;
  int presses = 0;
  EXPECT_FALSE(keys.register_({6, KeyCombo::option}, [&] { ++presses; }));
  ASSERT_TRUE(keys.register_(commandShiftR, [&] { ++presses; }));

  neighbour.chord({altKeysym}, 'z');
  neighbour.chord({controlKeysym, shiftKeysym}, 'r');
  settle(presses, 1);
  EXPECT_EQ(shellPresses, std::vector<int>{1});
  EXPECT_EQ(presses, 1);

  keys.unregisterAll();
  EXPECT_FALSE(neighbour.canTake(XCB_MOD_MASK_1, 'z')) << "the shell's shortcut is still held";
}

}  // namespace
}  // namespace pictavo
