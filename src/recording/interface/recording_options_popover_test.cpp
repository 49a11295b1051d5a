#include "recording/interface/recording_options_popover.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "foundation/widgets/label/label.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct PopoverFixture : ::testing::Test {
  std::function<int()> saved = RecordingOptions::maximumFrameRateProvider;
  void TearDown() override { RecordingOptions::maximumFrameRateProvider = saved; }
  std::unique_ptr<RecordingOptionsPopover> make(int displayRate) {
    RecordingOptions::maximumFrameRateProvider = [displayRate] { return displayRate; };
    return std::make_unique<RecordingOptionsPopover>();
  }
  static RecordingBarButton* segment(RecordingOptionsPopover& p, int rate) {
    for (const auto& [r, b] : p.frameRateButtons())
      if (r == rate) return b;
    return nullptr;
  }
};

TEST_F(PopoverFixture, A60HzDisplayOffersNo120) {
  auto popover = make(60);
  RecordingOptions options;
  options.framesPerSecond = 120;
  popover->update(options, true, false, false, std::nullopt);
  EXPECT_EQ(popover->frameRateButtons().size(), 2u);
  EXPECT_TRUE(segment(*popover, 60)->isOn());
  EXPECT_FALSE(popover->showsFrameRateNote());
  EXPECT_EQ(popover->height(), 229);
  EXPECT_GE(popover->width(), 248);
}

TEST_F(PopoverFixture, OneHundredTwentyFpsDependsOnTheArea) {
  auto popover = make(120);
  RecordingOptions options;
  options.framesPerSecond = 120;
  struct Case {
    std::optional<QSize> size;
    bool allowed;
  };
  for (const Case& c : {Case{QSize(2560, 1440), true}, Case{QSize(2560, 1600), false}, Case{std::nullopt, true}}) {
    popover->update(options, true, false, false, c.size);
    EXPECT_EQ(segment(*popover, 120)->isEnabled(), c.allowed);
    EXPECT_EQ(segment(*popover, 120)->isOn(), c.allowed);
    EXPECT_EQ(segment(*popover, 60)->isOn(), !c.allowed) << "a stored 120 shows as 60 where it cannot be";
    EXPECT_EQ(popover->showsFrameRateNote(), !c.allowed);
    EXPECT_EQ(popover->height(), c.allowed ? 229 : 229 + 18);
  }
  const auto groups = popover->focusGroups();
  EXPECT_EQ(groups.front().size(), 3u) << "the last update allows every rate";
}

TEST_F(PopoverFixture, KeystrokeCautionSitsBetweenKeysAndNotesAndGrowsThePopover) {
  auto popover = make(60);
  RecordingOptions options;
  options.showsKeystrokes = true;
  popover->update(options, false, false, false, std::nullopt);
  EXPECT_TRUE(popover->showsWarning());
  EXPECT_FALSE(popover->keysRow()->isOn());
  EXPECT_TRUE(popover->keysRow()->badge());
  const int caution = popover->warning()->height();
  EXPECT_GT(caution, 0);
  EXPECT_EQ(popover->height(), 229 + caution + 42);
  EXPECT_GT(popover->warning()->y(), popover->keysRow()->geometry().bottom());
  EXPECT_LT(popover->allowButton()->geometry().bottom(), popover->notesRow()->y());
  EXPECT_FALSE(popover->allowButton()->isHidden());
  popover->update(options, true, false, false, std::nullopt);
  EXPECT_TRUE(popover->allowButton()->isHidden());
  EXPECT_EQ(popover->height(), 229);
}

}  // namespace
}  // namespace pictavo
