#include "recording/interface/recording_setup_bar.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/hud/recording_bar_meter.h"
#include "capture/overlay/hud/recording_bar_surface.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_choice_menu.h"
#include "recording/interface/recording_devices.h"
#include "recording/interface/recording_options_popover.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Device = RecordingDevices::Device;
using MenuKind = RecordingSetupBar::MenuKind;

struct SetupBarFixture : ::testing::Test {
  QWidget screen;
  RecordingSetupBar* bar = nullptr;
  std::vector<RecordingOptions> changes;

  std::function<RecordingDevices::Snapshot()> lister = RecordingDevices::lister();

  void SetUp() override {
    RecordingAccess::opensDevices() = false;
    screen.resize(1440, 900);
    // The bar's menus follow the last listing: one an earlier test in this process started is let end, then
    // forgotten, so each test starts before any listing.
    RecordingDevices::lister() = [] { return RecordingDevices::Snapshot{}; };
    bool listed = false;
    RecordingDevices::refresh([&](const RecordingDevices::Snapshot&) { listed = true; });
    ASSERT_TRUE(processEventsUntil([&] { return listed; }));
    RecordingDevices::resetForTesting();
  }
  void TearDown() override {
    RecordingAccess::opensDevices() = true;
    RecordingDevices::lister() = lister;
  }

  void make(RecordingOptions options = {}, bool keys = true, std::vector<Device> mics = {{"mic.a", "Built-in"}},
            std::vector<Device> cams = {}) {
    bar = new RecordingSetupBar(options, keys, mics, cams, &screen);
    bar->move(100, 800);
    bar->onChange = [this](const RecordingOptions& o) { changes.push_back(o); };
  }
};

TEST_F(SetupBarFixture, FreshBarLayoutAndState) {
  make();
  EXPECT_TRUE(bar->windowTile()->isOn());
  EXPECT_FALSE(bar->startButton()->isEnabled());
  EXPECT_EQ(bar->openMenuKind(), std::nullopt);
  EXPECT_TRUE(bar->videoSegment()->isOn());
  EXPECT_EQ(bar->height(), 72);
  EXPECT_EQ(bar->cancelButton()->geometry(), QRect(8, 20, 32, 32));
  // Equal tiles, 4 apart, after the first divider.
  EXPECT_EQ(bar->fullScreenTile()->x(), 8 + 32 + 10 + 11);
  EXPECT_EQ(bar->windowTile()->x(), bar->fullScreenTile()->geometry().right() + 1 + 4);
  EXPECT_EQ(bar->windowTile()->width(), bar->areaTile()->width());
  ASSERT_EQ(bar->surface()->wells.size(), 1u);
  EXPECT_EQ(bar->surface()->wells[0].left() + 3, bar->videoSegment()->x());
  EXPECT_EQ(bar->width(), bar->startButton()->geometry().right() + 1 + 8);
  EXPECT_EQ(bar->meter()->parentWidget(), bar->microphonePill());
}

TEST_F(SetupBarFixture, GifTurnsOffSoundAndMicrophoneAndSkipsTheirFocusGroups) {
  RecordingOptions options;
  options.microphoneID = QStringLiteral("mic.a");
  options.recordsSystemAudio = true;
  make(options);
  bar->gifSegment()->click();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes.back().format, RecordingFormat::gif);
  EXPECT_FALSE(bar->microphonePill()->isEnabled());
  EXPECT_FALSE(bar->soundToggle()->isEnabled());
  EXPECT_FALSE(bar->soundToggle()->isOn());
  EXPECT_EQ(bar->soundToggle()->symbol(), QStringLiteral("speaker.slash"));
  EXPECT_TRUE(bar->meter()->isHidden());
  EXPECT_TRUE(bar->cameraPill()->isEnabled());
  std::vector<QString> visited;
  for (int i = 0; i < 6; ++i) {
    bar->moveFocus(false);
    visited.push_back(bar->focusedButton()->objectName());
  }
  EXPECT_EQ(visited, (std::vector<QString>{"rec.setup.cancel", "rec.setup.target.window", "rec.setup.camera",
                                           "rec.setup.format.gif", "rec.setup.options", "rec.setup.cancel"}));
  bar->videoSegment()->click();
  bar->videoSegment()->click();
  EXPECT_EQ(changes.size(), 3u) << "choosing MP4 again still reports";
}

TEST_F(SetupBarFixture, DeviceMenusToggleAndReplaceEachOther) {
  make();
  bar->cameraPill()->click();
  EXPECT_EQ(bar->openMenuKind(), MenuKind::camera);
  ASSERT_TRUE(bar->openMenu());
  EXPECT_EQ(bar->openMenu()->parentWidget(), &screen);
  EXPECT_LT(bar->openMenu()->geometry().bottom(), bar->geometry().top()) << "opens above the bar";
  bar->microphonePill()->click();
  EXPECT_EQ(bar->openMenuKind(), MenuKind::microphone);
  bar->microphonePill()->click();
  EXPECT_EQ(bar->openMenuKind(), std::nullopt);
  EXPECT_EQ(bar->activePanel(), nullptr);
}

TEST_F(SetupBarFixture, CameraMenuRows) {
  RecordingOptions options;
  options.showsCamera = true;
  make(options, true, {}, {{"/dev/video0", "Front"}, {"/dev/video2", "Desk"}});
  bar->cameraPill()->click();
  const auto& rows = bar->openMenu()->rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FALSE(rows[0].isChecked);
  EXPECT_TRUE(rows[1].isChecked) << "without a camera id the first camera is the one";
  EXPECT_FALSE(rows[2].isChecked);
  EXPECT_TRUE(rows[3].isFooter);
  bar->openMenu()->choose(2);
  EXPECT_EQ(changes.back().cameraID, QStringLiteral("/dev/video2"));
  EXPECT_EQ(bar->openMenuKind(), std::nullopt) << "a row closes its menu";
  EXPECT_EQ(bar->cameraPill()->text(), "Desk");
}

// Before any listing has ended nothing is known of the cameras: the default one is offered.
TEST_F(SetupBarFixture, CameraMenuBeforeAnyListingOffersTheDefault) {
  RecordingDevices::resetForTesting();
  make({}, true, {}, {});
  bar->cameraPill()->click();
  const auto& rows = bar->openMenu()->rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].identifier, "rec.menu.camera.default");
}

// A listing that found no camera leaves only "No Camera": there is no default camera to offer.
TEST_F(SetupBarFixture, CameraMenuWhenNoCameraIsConnectedOffersNone) {
  struct ListerRestored {
    std::function<RecordingDevices::Snapshot()> saved = RecordingDevices::lister();
    ~ListerRestored() {
      RecordingDevices::lister() = saved;
      RecordingDevices::resetForTesting();
    }
  } restored;
  RecordingDevices::lister() = [] { return RecordingDevices::Snapshot{{{"mic.a", "Built-in"}}, {}}; };
  bool listed = false;
  RecordingDevices::refresh([&](const RecordingDevices::Snapshot&) { listed = true; });
  ASSERT_TRUE(processEventsUntil([&] { return listed; }));
  // The pill says what the menu says, the camera switched on or not: without a camera there is none.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "camera on" : "camera off");
    RecordingOptions options;
    options.showsCamera = on;
    make(options, true, {}, {});
    EXPECT_EQ(bar->cameraPill()->text(), "No Camera");
    EXPECT_FALSE(bar->cameraPill()->isOn());
    bar->cameraPill()->click();
    const auto& rows = bar->openMenu()->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].identifier, "rec.menu.camera.none");
    EXPECT_TRUE(rows[0].isChecked);
    EXPECT_TRUE(rows[1].isFooter);
    bar->openMenu()->choose(0);
  }
}

TEST_F(SetupBarFixture, UnknownMicrophoneIsShownAsNotConnected) {
  RecordingOptions options;
  options.microphoneID = QStringLiteral("gone");
  make(options);
  EXPECT_EQ(bar->microphonePill()->text(), "Microphone Not Connected");
  EXPECT_TRUE(bar->microphonePill()->isOn());
  EXPECT_FALSE(bar->meter()->isHidden());
}

TEST_F(SetupBarFixture, KeystrokesWithoutPermissionBadgeTheOptionsAndCannotBeSwitchedOff) {
  RecordingOptions options;
  options.showsKeystrokes = false;
  make(options, false);
  int asked = 0;
  bar->onAllowKeystrokes = [&] { ++asked; };
  bar->optionsButton()->click();
  ASSERT_TRUE(bar->optionsPopover());
  EXPECT_TRUE(bar->optionsButton()->isOn());
  bar->optionsPopover()->keysRow()->click();
  EXPECT_TRUE(changes.back().showsKeystrokes);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(bar->optionsPopover(), nullptr) << "asking closes the popover";
  EXPECT_TRUE(bar->optionsButton()->badge());
  bar->optionsButton()->click();
  bar->optionsPopover()->keysRow()->click();
  EXPECT_TRUE(changes.back().showsKeystrokes) << "never switched off without the permission";
  EXPECT_EQ(asked, 2);
}

TEST_F(SetupBarFixture, PixelSizeRefreshesOnlyWhen120FpsFlips) {
  EXPECT_TRUE(RecordingSetupBar::fits120(QSize(2560, 1440)));
  EXPECT_FALSE(RecordingSetupBar::fits120(QSize(2560, 1600)));
  EXPECT_TRUE(RecordingSetupBar::fits120(std::nullopt));
}

TEST_F(SetupBarFixture, ArrowsOnTilesStopAtTheEndsAndPressTheNewTile) {
  make();
  std::vector<RecordingSetupBar::Target> chosen;
  bar->onChooseTarget = [&](RecordingSetupBar::Target t) {
    chosen.push_back(t);
    bar->setTarget(t);
  };
  bar->moveFocus(false);
  bar->moveFocus(false);
  EXPECT_EQ(bar->focusedButton(), bar->windowTile());
  EXPECT_TRUE(bar->moveFocusWithinGroup(1));
  EXPECT_TRUE(bar->moveFocusWithinGroup(1));
  EXPECT_EQ(chosen, std::vector<RecordingSetupBar::Target>{RecordingSetupBar::Target::area});
  EXPECT_FALSE(bar->pressFocused()) << "space on the tiles is left to the caller";
  bar->moveFocus(true);
  EXPECT_EQ(bar->focusedButton(), bar->cancelButton());
  EXPECT_FALSE(bar->moveFocusWithinGroup(1));
}

TEST_F(SetupBarFixture, PressingOptionsFromTheKeyboardMovesFocusIntoThePopover) {
  make();
  for (int i = 0; i < 7; ++i) bar->moveFocus(false);
  ASSERT_EQ(bar->focusedButton(), bar->optionsButton());
  EXPECT_TRUE(bar->pressFocused());
  ASSERT_TRUE(bar->optionsPopover());
  EXPECT_EQ(bar->focusedButton()->objectName(), "rec.menu.fps.30");
  bar->closeMenus(true);
  EXPECT_EQ(bar->focusedButton(), bar->optionsButton());
}

TEST_F(SetupBarFixture, LeavingItsParentStopsTheMenus) {
  make();
  bar->cameraPill()->click();
  bar->setParent(nullptr);
  EXPECT_EQ(bar->openMenuKind(), std::nullopt);
  delete bar;
}

}  // namespace
}  // namespace pictavo
