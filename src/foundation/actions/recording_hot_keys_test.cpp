#include "foundation/actions/recording_hot_keys.h"

#include "platform/x11/hot_key_grabber.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace pictavo {
namespace {

// The desktop: refuses what another client holds, remembers what this process grabbed.
struct DesktopKeys {
  std::set<std::pair<std::uint32_t, std::uint32_t>> heldElsewhere;
  std::map<int, std::pair<std::uint32_t, std::uint32_t>> grabbed;
};

class FakeGrabber final : public HotKeyGrabber {
 public:
  explicit FakeGrabber(DesktopKeys* desktop) : desktop_(desktop) {}
  bool grab(int id, std::uint32_t keyCode, std::uint32_t modifiers) override {
    if (desktop_->heldElsewhere.contains({keyCode, modifiers})) return false;
    desktop_->grabbed[id] = {keyCode, modifiers};
    return true;
  }
  void ungrab(int id) override { desktop_->grabbed.erase(id); }

 private:
  DesktopKeys* desktop_;
};

struct HotKeysFixture : ::testing::Test {
  DesktopKeys desktop;
  HotKeysFixture() { RecordingHotKeys::setGrabber(std::make_unique<FakeGrabber>(&desktop)); }
  ~HotKeysFixture() override { RecordingHotKeys::setGrabber(nullptr); }
  int idOf(std::uint32_t keyCode, std::uint32_t modifiers) const {
    for (const auto& [id, combo] : desktop.grabbed)
      if (combo == std::pair{keyCode, modifiers}) return id;
    return 0;
  }
};

constexpr KeyCombo commandC{8, KeyCombo::command};
constexpr KeyCombo space{49, 0};

TEST_F(HotKeysFixture, ASetHoldsACombinationOnceAndThePressReachesItsHandlerLater) {
  RecordingHotKeys keys;
  int copies = 0;
  ASSERT_TRUE(keys.register_(commandC, [&] { ++copies; }));
  EXPECT_FALSE(keys.register_(commandC, [] {}));

  RecordingHotKeys::handlePress(std::uint32_t(idOf(8, KeyCombo::command)));
  EXPECT_EQ(copies, 0) << "the handler runs on a later turn of the main queue";
  QCoreApplication::processEvents();
  EXPECT_EQ(copies, 1);
}

TEST_F(HotKeysFixture, IdentifiersGrowAcrossSetsAndRefusedRegistrations) {
  desktop.heldElsewhere.insert({49, 0});
  RecordingHotKeys first;
  RecordingHotKeys second;
  const std::uint32_t before = RecordingHotKeys::lastID();
  EXPECT_FALSE(first.register_(space, [] {}));
  EXPECT_TRUE(first.register_(commandC, [] {}));
  EXPECT_TRUE(second.register_(commandC, [] {})) << "another set may hold the same combination";
  EXPECT_EQ(RecordingHotKeys::lastID(), before + 3);
  EXPECT_FALSE(first.holds(space));
}

TEST_F(HotKeysFixture, APressQueuedBeforeUnregisteringDoesNothing) {
  RecordingHotKeys keys;
  int presses = 0;
  ASSERT_TRUE(keys.register_(commandC, [&] { ++presses; }));
  RecordingHotKeys::handlePress(std::uint32_t(idOf(8, KeyCombo::command)));
  keys.unregisterAll();
  QCoreApplication::processEvents();
  EXPECT_EQ(presses, 0);
  EXPECT_TRUE(desktop.grabbed.empty());
}

TEST_F(HotKeysFixture, ReleasingTheSetGivesItsKeysBack) {
  {
    RecordingHotKeys keys;
    ASSERT_TRUE(keys.register_(commandC, [] {}));
    ASSERT_TRUE(keys.register_(space, [] {}));
    EXPECT_EQ(desktop.grabbed.size(), 2u);
  }
  EXPECT_TRUE(desktop.grabbed.empty());
}

}  // namespace
}  // namespace pictavo
