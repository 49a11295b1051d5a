#include "app/hot_key_manager.h"

#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/scratch_user_defaults.h"

#include <gtest/gtest.h>

#include <map>

namespace pictavo {
namespace {

// Grabs everything except the combinations another application holds.
class FakeGrabber final : public HotKeyGrabber {
 public:
  std::map<int, KeyCombo>* grabbed;
  std::vector<KeyCombo> taken;
  explicit FakeGrabber(std::map<int, KeyCombo>* into) : grabbed(into) {}
  bool grab(int id, std::uint32_t keyCode, std::uint32_t modifiers) override {
    const KeyCombo combo{keyCode, modifiers};
    if (std::find(taken.begin(), taken.end(), combo) != taken.end()) return false;
    (*grabbed)[id] = combo;
    return true;
  }
  void ungrab(int id) override { grabbed->erase(id); }
};

struct ManagerFixture {
  testing::ScratchUserDefaults defaults{"hot-keys.json"};
  AppSettings settings{defaults};
  std::map<int, KeyCombo> grabbed;
  FakeGrabber* grabber = nullptr;

  std::unique_ptr<HotKeyManager> make(std::vector<KeyCombo> taken = {}) {
    auto fake = std::make_unique<FakeGrabber>(&grabbed);
    fake->taken = std::move(taken);
    grabber = fake.get();
    return std::make_unique<HotKeyManager>(settings, std::move(fake));
  }
  int posts(const std::function<void()>& work) {
    int count = 0;
    auto observation = settings.notificationCenter().addObserver(
        HotKeyManager::shortcutsChangedNotification, [&](const Notification&) { ++count; });
    work();
    return count;
  }
};

TEST(HotKeyManagerTest, RegistersTheTenDefaultsAndNamesWhatIsTaken) {
  ManagerFixture f;
  auto manager = f.make({KeyCombo{6, 0x0A00}});
  EXPECT_TRUE(f.grabbed.empty());  // nothing before the first registration
  EXPECT_EQ(f.posts([&] { manager->registerAll(); }), 1);
  EXPECT_EQ(f.grabbed.size(), 9u);
  EXPECT_EQ(f.grabbed.at(1), (KeyCombo{6, KeyCombo::option}));  // id = position + 1
  EXPECT_EQ(f.grabbed.at(10), (KeyCombo{35, 0x1800}));
  EXPECT_EQ(manager->unavailable(), std::set<AppAction>{AppAction::captureWindow});
  // Registering again releases first: no grab is held twice, nothing is lost.
  manager->registerAll();
  EXPECT_EQ(f.grabbed.size(), 9u);
}

TEST(HotKeyManagerTest, AnAssignedCombinationMovesFromItsFirstHolder) {
  ManagerFixture f;
  auto manager = f.make();
  manager->registerAll();
  const KeyCombo controlOptionS{1, 0x1800};
  EXPECT_EQ(manager->action(controlOptionS, std::nullopt), AppAction::captureScrolling);
  EXPECT_EQ(manager->action(controlOptionS, AppAction::captureScrolling), std::nullopt);
  manager->setShortcut(controlOptionS, AppAction::pickColor);
  EXPECT_EQ(manager->shortcut(AppAction::captureScrolling), std::nullopt);
  EXPECT_EQ(manager->shortcut(AppAction::pickColor), controlOptionS);
  EXPECT_EQ(f.grabbed.at(7), controlOptionS);
  EXPECT_FALSE(f.grabbed.contains(4));
  // Unbinding keeps the others; reset brings every default back.
  manager->setShortcut(std::nullopt, AppAction::captureArea);
  EXPECT_FALSE(f.grabbed.contains(1));
  manager->resetToDefaults();
  EXPECT_EQ(manager->shortcut(AppAction::captureScrolling), controlOptionS);
  EXPECT_EQ(manager->shortcut(AppAction::pickColor), (KeyCombo{8, 0x1800}));
  EXPECT_EQ(f.grabbed.size(), 10u);
}

TEST(HotKeyManagerTest, SuspensionGrabsNothingAndKeepsTheUnavailableSet) {
  ManagerFixture f;
  auto manager = f.make({KeyCombo{6, KeyCombo::option}});
  manager->registerAll();
  manager->suspend();
  EXPECT_TRUE(f.grabbed.empty());
  EXPECT_EQ(f.posts([&] { manager->registerAll(); }), 0);
  EXPECT_TRUE(f.grabbed.empty());
  EXPECT_EQ(manager->unavailable(), std::set<AppAction>{AppAction::captureArea});
  EXPECT_EQ(f.posts([&] { manager->resume(); }), 1);
  EXPECT_EQ(f.grabbed.size(), 9u);
}

TEST(HotKeyManagerTest, PressesOutsideTheNineteenAreSwallowed) {
  ManagerFixture f;
  auto manager = f.make();
  std::vector<AppAction> performed;
  manager->onAction = [&](AppAction action) { performed.push_back(action); };
  manager->registerAll();
  for (const int id : {0, 20, -3}) manager->handleHotKey(id, 0);
  f.grabber->onPress(19, 0);
  EXPECT_TRUE(performed.empty());  // never inside the press itself
  ASSERT_TRUE(processEventsUntil([&] { return !performed.empty(); }));
  EXPECT_EQ(performed, std::vector<AppAction>{AppAction::openClipboard});
}

TEST(HotKeyManagerTest, LegacyPresetsMigrateOnce) {
  struct Case {
    std::optional<UserDefaults::Value> stored;
    std::optional<KeyCombo> captureArea;
    std::optional<KeyCombo> captureFullscreen;
  } cases[] = {
      {UserDefaults::Value{QStringLiteral("shift_cmd_x")}, KeyCombo{7, 0x0300}, KeyCombo{6, 0x0900}},
      {UserDefaults::Value{QStringLiteral("opt_z")}, KeyCombo{6, 0x0800}, KeyCombo{6, 0x0900}},
      {UserDefaults::Value{QStringLiteral("unknown")}, KeyCombo{6, 0x0800}, KeyCombo{6, 0x0900}},
      {UserDefaults::Value{std::int64_t{3}}, KeyCombo{6, 0x0800}, KeyCombo{6, 0x0900}},
  };
  for (const Case& c : cases) {
    ManagerFixture f;
    f.settings.resetShortcuts<AppAction>();
    f.settings.set(c.stored, QStringLiteral("ShortcutPreset"), false);
    auto manager = f.make();
    EXPECT_EQ(manager->shortcut(AppAction::captureArea), c.captureArea);
    EXPECT_EQ(manager->shortcut(AppAction::captureFullscreen), c.captureFullscreen);
    EXPECT_FALSE(f.settings.stored(QStringLiteral("ShortcutPreset")).has_value());
  }
  // A preset held by another action takes it from that action.
  ManagerFixture f;
  f.settings.setShortcut(std::optional<KeyCombo>{KeyCombo{0, 0x0800}}, AppAction::phone, false);
  f.settings.set(UserDefaults::Value{QStringLiteral("opt_a")}, QStringLiteral("ShortcutPreset"), false);
  auto manager = f.make();
  EXPECT_EQ(manager->shortcut(AppAction::captureArea), (KeyCombo{0, 0x0800}));
  EXPECT_EQ(manager->shortcut(AppAction::phone), std::nullopt);
}

}  // namespace
}  // namespace pictavo
