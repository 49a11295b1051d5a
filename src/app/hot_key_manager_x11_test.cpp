#include "app/app_delegate.h"
#include "app/hot_key_manager.h"
#include "app/shell_services.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/typing_x_client.h"

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace pictavo {
namespace {

constexpr std::uint32_t altKeysym = 0xffe9;
constexpr std::uint32_t controlKeysym = 0xffe3;
constexpr std::uint32_t numLockKeysym = 0xff7f;

// A user at the keyboard: XTest presses through a connection of its own.
class Keyboard : public testing::TypingXClient {
 public:
  // Tests in one process share the display: the keys this one moved go back to their places.
  ~Keyboard() {
    for (auto& [code, keysyms] : original_)
      xcb_change_keyboard_mapping(c_, 1, code, static_cast<std::uint8_t>(keysyms.size()), keysyms.data());
    if (!original_.empty()) sync();
  }
  void down(std::uint32_t keysym) { fake(XCB_KEY_PRESS, keysym); }
  // Presses and releases a raw key code (with Alt held), whatever the layout says it is.
  void altTapKeycode(xcb_keycode_t code) {
    down(altKeysym);
    xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    up(altKeysym);
  }
  // Gives `code` the keysym alone (all its columns).
  void remap(xcb_keycode_t code, std::uint32_t keysym) {
    xcb_get_keyboard_mapping_reply_t* mapping =
        xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, code, 1), nullptr);
    const int columns = mapping ? mapping->keysyms_per_keycode : 1;
    if (mapping && !original_.contains(code)) {
      const xcb_keysym_t* held = xcb_get_keyboard_mapping_keysyms(mapping);
      original_[code].assign(held, held + columns);
    }
    std::free(mapping);
    std::vector<xcb_keysym_t> keysyms(columns, XCB_NO_SYMBOL);
    keysyms[0] = keysym;
    xcb_change_keyboard_mapping(c_, 1, code, static_cast<std::uint8_t>(columns), keysyms.data());
    sync();
  }
  void up(std::uint32_t keysym) { fake(XCB_KEY_RELEASE, keysym); }
  void tap(std::uint32_t keysym) {
    down(keysym);
    up(keysym);
  }
  // Holds the modifiers down, taps the key, lets them go in reverse.
  void chord(std::initializer_list<std::uint32_t> modifiers, std::uint32_t key) {
    for (const std::uint32_t modifier : modifiers) down(modifier);
    tap(key);
    for (auto modifier = std::rbegin(modifiers); modifier != std::rend(modifiers); ++modifier) up(*modifier);
  }

 private:
  void fake(std::uint8_t type, std::uint32_t keysym) {
    fakeKey(type, keysym);
    sync();
  }
  std::map<xcb_keycode_t, std::vector<xcb_keysym_t>> original_;
};

struct PressFixture {
  HotKeyManager& manager = HotKeyManager::shared();
  std::vector<AppAction> performed;
  Keyboard keyboard;

  PressFixture() {
    manager.onAction = [this](AppAction action) { performed.push_back(action); };
    manager.registerAll();
  }
  // The shared manager's grabs would keep another client of a later test from its keys.
  ~PressFixture() {
    manager.unregisterAll();
    manager.onAction = nullptr;
  }
  // Waits for the first action, then a little longer for any that should not come.
  void waitForActions() {
    processEventsUntil([this] { return !performed.empty(); }, std::chrono::seconds(10));
    processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  }
};

TEST(HotKeyManagerX11Test, APressReachesTheActionOnce) {
  PressFixture f;
  ASSERT_TRUE(f.manager.unavailable().empty());
  f.keyboard.chord({altKeysym}, 'z');
  f.waitForActions();
  EXPECT_EQ(f.performed, std::vector<AppAction>{AppAction::captureArea});
}

TEST(HotKeyManagerX11Test, AHeldKeyFiresOnce) {
  PressFixture f;
  f.keyboard.down(altKeysym);
  f.keyboard.down('z');
  // Longer than the server's auto-repeat delay, so repeats arrive while the key is held.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(1200));
  f.keyboard.up('z');
  f.keyboard.up(altKeysym);
  f.waitForActions();
  EXPECT_EQ(f.performed, std::vector<AppAction>{AppAction::captureArea});
}

TEST(HotKeyManagerX11Test, NumLockAndCapsLockDoNotHideAPress) {
  PressFixture f;
  f.keyboard.tap(numLockKeysym);
  f.keyboard.tap(0xffe5);  // Caps_Lock
  f.keyboard.chord({altKeysym}, 'z');
  f.keyboard.tap(numLockKeysym);
  f.keyboard.tap(0xffe5);
  f.waitForActions();
  EXPECT_EQ(f.performed, std::vector<AppAction>{AppAction::captureArea});
}

TEST(HotKeyManagerX11Test, ALayoutChangeMovesTheGrabToTheKeysNewPlace) {
  PressFixture f;
  const xcb_keycode_t oldZ = f.keyboard.keycode('z');
  const xcb_keycode_t newZ = 200;  // unused by the test server's layout
  f.keyboard.remap(oldZ, 'q');
  f.keyboard.remap(newZ, 'z');
  processEventsUntil([] { return false; }, std::chrono::milliseconds(500));
  f.keyboard.altTapKeycode(oldZ);  // now Alt+Q: no shortcut
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(f.performed.empty());
  f.keyboard.altTapKeycode(newZ);
  f.waitForActions();
  EXPECT_EQ(f.performed, std::vector<AppAction>{AppAction::captureArea});
}

// A layout without the key (what `setxkbmap` does to Z on some layouts) leaves the shortcut with nothing to
// grab: it is unavailable, and the tray, Settings and Home hear so; the key mapped back makes it work again.
TEST(HotKeyManagerX11Test, AShortcutLostToAKeyboardChangeIsReportedAndComesBackWithTheKey) {
  PressFixture f;
  ASSERT_TRUE(f.manager.isRegistered(AppAction::captureArea));
  int announced = 0;
  const auto observation = AppSettings::shared().notificationCenter().addObserver(
      HotKeyManager::shortcutsChangedNotification, [&](const Notification&) { ++announced; });
  const xcb_keycode_t z = f.keyboard.keycode('z');

  f.keyboard.remap(z, 'q');
  ASSERT_TRUE(processEventsUntil([&] { return f.manager.unavailable().contains(AppAction::captureArea); }));
  EXPECT_FALSE(f.manager.isRegistered(AppAction::captureArea));
  // Capture Full Screen is Ctrl+Alt+Z: it goes with the key.
  EXPECT_TRUE(f.manager.unavailable().contains(AppAction::captureFullscreen));
  EXPECT_GE(announced, 1);

  const int beforeReturn = announced;
  f.keyboard.remap(z, 'z');
  ASSERT_TRUE(processEventsUntil([&] { return f.manager.isRegistered(AppAction::captureArea); }));
  EXPECT_TRUE(f.manager.unavailable().empty());
  EXPECT_GT(announced, beforeReturn);
  f.keyboard.chord({altKeysym}, 'z');
  f.waitForActions();
  EXPECT_EQ(f.performed, std::vector<AppAction>{AppAction::captureArea});
}

TEST(HotKeyManagerX11Test, ACombinationAnotherClientHoldsIsNamedInTheLaunchNotice) {
  Keyboard other;
  // Ctrl+Alt+Z, the default of Capture Full Screen, taken first by another application.
  const xcb_void_cookie_t cookie =
      xcb_grab_key_checked(other.connection(), 1, other.screen()->root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                           other.keycode('z'), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  ASSERT_EQ(xcb_request_check(other.connection(), cookie), nullptr);

  std::vector<Notice> notices;
  ShellServices::shared().showNotice = [&](const Notice& notice) { notices.push_back(notice); };
  AppDelegate delegate;
  AppDelegate::LaunchSteps steps;
  steps.registerShortcuts = delegate.liveSteps().registerShortcuts;
  delegate.setSteps(steps);
  delegate.applicationDidFinishLaunching();

  EXPECT_EQ(HotKeyManager::shared().unavailable(), std::set<AppAction>{AppAction::captureFullscreen});
  EXPECT_TRUE(HotKeyManager::shared().isRegistered(AppAction::captureArea));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].message.contains(QStringLiteral("Capture Full Screen Ctrl+Alt+Z")))
      << notices[0].message.toStdString();

  // The other application's press stays its own; ours still works.
  std::vector<AppAction> performed;
  HotKeyManager::shared().onAction = [&](AppAction action) { performed.push_back(action); };
  other.chord({controlKeysym, altKeysym}, 'z');
  other.chord({altKeysym}, 'z');
  processEventsUntil([&] { return !performed.empty(); }, std::chrono::seconds(10));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(performed, std::vector<AppAction>{AppAction::captureArea});
  ShellServices::shared().showNotice = nullptr;
}

}  // namespace
}  // namespace pictavo
