#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "capture/overlay/views/overlay_sliding_highlight.h"
#include "foundation/settings/app_settings.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// The width a button's title costs.
int titleCost(OverlayHUDButton* button) {
  const bool shows = button->showsText();
  button->setShowsText(true);
  const int with = button->naturalSize().width();
  button->setShowsText(false);
  const int without = button->naturalSize().width();
  button->setShowsText(shows);
  return with - without;
}

TEST(OverlayModeBarTest, ANewBarSelectsAreaAndHidesTheOptionalButtons) {
  OverlayModeBar bar;
  EXPECT_EQ(bar.height(), 44);
  EXPECT_EQ(bar.objectName(), "overlay.modeBar");
  EXPECT_TRUE(bar.modeButton(CaptureMode::area)->isOn());
  EXPECT_FALSE(bar.modeButton(CaptureMode::window)->isOn());
  EXPECT_TRUE(bar.phoneButton()->isHidden());
  EXPECT_TRUE(bar.sizeButton()->isHidden());
  EXPECT_TRUE(bar.lastAreaButton()->isHidden());
  EXPECT_EQ(bar.delayButton()->text(), "Delay Off");
  EXPECT_EQ(bar.modeButton(CaptureMode::text)->objectName(), "overlay.mode.text");
  EXPECT_EQ(bar.modeButton(CaptureMode::area)->label(), "Capture Area");
  EXPECT_EQ(bar.highlight()->geometry(), bar.modeButton(CaptureMode::area)->geometry());
  EXPECT_EQ(bar.dividers().size(), 2u);
  EXPECT_EQ(bar.width(), bar.exitButton()->geometry().right() + 1 + 5);
  EXPECT_EQ(bar.exitButton()->width(), 34);
  EXPECT_EQ(bar.modeButton(CaptureMode::area)->geometry().topLeft(), QPoint(5, 5));
}

TEST(OverlayModeBarTest, NarrowBarsDropTitlesLastAreaFirstThenCursorThenDelay) {
  OverlayModeBar bar;
  bar.setOnLastArea([] {});
  const int full = bar.width();
  const int lastArea = titleCost(bar.lastAreaButton());
  const int cursor = titleCost(bar.cursorButton());
  const int delay = titleCost(bar.delayButton());
  struct Case {
    int maximum;
    bool lastAreaText, cursorText, delayText;
  };
  const Case cases[] = {
      {full, true, true, true},
      {full - 1, false, true, true},
      {full - lastArea, false, true, true},
      {full - lastArea - 1, false, false, true},
      {full - lastArea - cursor - 1, false, false, false},
      {10, false, false, false},
      {full + 100, true, true, true},
  };
  for (const Case& c : cases) {
    bar.setMaximumWidth(c.maximum);
    EXPECT_EQ(bar.lastAreaButton()->showsText(), c.lastAreaText) << c.maximum;
    EXPECT_EQ(bar.cursorButton()->showsText(), c.cursorText) << c.maximum;
    EXPECT_EQ(bar.delayButton()->showsText(), c.delayText) << c.maximum;
  }
  bar.setMaximumWidth(10);
  EXPECT_EQ(bar.width(), full - lastArea - cursor - delay) << "the narrowest form may stay too wide";
}

TEST(OverlayModeBarTest, AHiddenLastAreaButtonCostsNothing) {
  OverlayModeBar bar;
  const int full = bar.width();
  bar.setMaximumWidth(full - 1);
  EXPECT_TRUE(bar.lastAreaButton()->showsText()) << "hidden, so skipped";
  EXPECT_FALSE(bar.cursorButton()->showsText());
  EXPECT_TRUE(bar.delayButton()->showsText());
  // The same maximum again does not refit.
  bar.cursorButton()->setShowsText(true);
  bar.setMaximumWidth(full - 1);
  EXPECT_TRUE(bar.cursorButton()->showsText());
}

// What a screen reader hears: the bar's name first, then each mode with the chosen one checked and "Selected".
TEST(OverlayModeBarTest, AScreenReaderHearsTheBarAndWhichModeIsSelected) {
  OverlayModeBar bar;
  bar.setMode(CaptureMode::window);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&bar)->text(QAccessible::Name), "Capture Mode");
  QAccessibleInterface* selected = QAccessible::queryAccessibleInterface(bar.modeButton(CaptureMode::window));
  QAccessibleInterface* other = QAccessible::queryAccessibleInterface(bar.modeButton(CaptureMode::area));
  EXPECT_EQ(selected->role(), QAccessible::Button);
  EXPECT_TRUE(selected->state().checked);
  EXPECT_EQ(selected->text(QAccessible::Value), "Selected");
  EXPECT_FALSE(other->state().checked);
  EXPECT_TRUE(other->text(QAccessible::Value).isEmpty());
  ASSERT_TRUE(other->actionInterface());
  int chosen = -1;
  bar.onSelectMode = [&](CaptureMode mode) { chosen = int(mode); };
  other->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(chosen, int(CaptureMode::area));
}

TEST(OverlayModeBarTest, ButtonsFollowTheState) {
  OverlayModeBar bar;
  bar.setOnSize([](OverlayHUDButton*) {});
  EXPECT_FALSE(bar.sizeButton()->isHidden());
  const int withSize = bar.width();
  bar.setMode(CaptureMode::window);
  EXPECT_TRUE(bar.sizeButton()->isHidden());
  EXPECT_EQ(bar.width(), withSize - bar.sizeButton()->naturalSize().width() - 2);
  EXPECT_EQ(bar.highlight()->geometry(), bar.modeButton(CaptureMode::window)->geometry());

  bar.setMode(CaptureMode::colorPicker);
  for (CaptureMode mode : OverlayModeBar::modes) EXPECT_FALSE(bar.modeButton(mode)->isOn());
  EXPECT_TRUE(bar.highlight()->isHidden());

  const QRect cursorFrame = bar.cursorButton()->geometry();
  bar.setShowsCursor(true);
  EXPECT_TRUE(bar.cursorButton()->isOn());
  EXPECT_EQ(bar.cursorButton()->geometry(), cursorFrame);

  const int before = bar.width();
  bar.setDelay(3);
  EXPECT_EQ(bar.delayButton()->text(), "Delay 3 s");
  EXPECT_GT(bar.width(), before - 1);
  bar.setDelay(0);
  EXPECT_EQ(bar.delayButton()->text(), "Delay Off");

  bar.setSizePreset(SelectionPreset::size(1200, 630));
  EXPECT_TRUE(bar.sizeButton()->isOn());
  EXPECT_EQ(bar.sizeButton()->label(), "Selection Size: " + SelectionPreset::size(1200, 630).title());
  bar.setSizePreset(SelectionPreset::free());
  EXPECT_FALSE(bar.sizeButton()->isOn());
  EXPECT_EQ(bar.sizeButton()->label(), "Selection Size");

  bar.setOnPhone([] {});
  EXPECT_FALSE(bar.phoneButton()->isHidden());
  bar.setOnPhone(nullptr);
  EXPECT_TRUE(bar.phoneButton()->isHidden());
}

TEST(OverlayModeBarTest, RecordingStateShowsOnlyModesRecordingAndExit) {
  OverlayModeBar bar;
  bar.setOnLastArea([] {});
  bar.setOnSize([](OverlayHUDButton*) {});
  bar.setRecordingScreen(true);
  for (CaptureMode mode : OverlayModeBar::modes) EXPECT_FALSE(bar.modeButton(mode)->isOn());
  EXPECT_TRUE(bar.recordScreenButton()->isOn());
  for (auto* button : {bar.delayButton(), bar.sizeButton(), bar.lastAreaButton(), bar.cursorButton()})
    EXPECT_TRUE(button->isHidden()) << button->objectName().toStdString();
  EXPECT_EQ(bar.dividers().size(), 1u);
  EXPECT_EQ(bar.exitButton()->label(), "Exit Screen Recording (ESC)");
  EXPECT_EQ(bar.highlight()->geometry(), bar.recordScreenButton()->geometry());
  const int recordRight = bar.recordScreenButton()->geometry().right() + 1;
  EXPECT_EQ(bar.dividers()[0], recordRight + 2 + 6);
  EXPECT_EQ(bar.exitButton()->x(), recordRight + 2 + 13);
}

TEST(OverlayModeBarTest, ClicksReportWithoutChangingTheBar) {
  OverlayModeBar bar;
  bar.modeButton(CaptureMode::scrolling)->click();  // no callback: nothing
  std::vector<CaptureMode> chosen;
  bar.onSelectMode = [&](CaptureMode mode) { chosen.push_back(mode); };
  OverlayHUDButton* delayAnchor = nullptr;
  bar.onDelay = [&](OverlayHUDButton* button) { delayAnchor = button; };
  bar.modeButton(CaptureMode::scrolling)->click();
  bar.delayButton()->click();
  EXPECT_EQ(chosen, std::vector<CaptureMode>{CaptureMode::scrolling});
  EXPECT_EQ(delayAnchor, bar.delayButton());
  EXPECT_EQ(bar.mode(), CaptureMode::area);
}

TEST(OverlayModeBarTest, RecordScreenShowsItsBoundShortcut) {
  OverlayModeBar bar;
  const auto combo = AppSettings::shared().shortcut(AppAction::recordScreen);
  ASSERT_TRUE(combo.has_value());
  EXPECT_EQ(bar.recordScreenButton()->shortcut(), combo->displayString());
}

}  // namespace
}  // namespace pictavo
