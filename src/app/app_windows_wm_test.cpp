// Work windows under a window manager: shown again, they come back whatever state the user left them in; a
// capture started from a button inside one leaves them out as the shortcut does.
#include "app/app_windows.h"

#include "app/app_actions.h"
#include "app/interface_services.h"
#include "app/shell_services.h"
#include "app/video_editor_e2e_support.h"
#include "capture/engine/own_windows_aside.h"
#include "capture/session/screenshot_coordinator.h"
#include "foundation/settings/app_settings.h"
#include "onboarding/onboarding_window_controller.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/shown_windows_closed.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>


namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(AppWindowsWmTest, ShowingAMinimisedWorkWindowBringsItBack) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  QWidget window(nullptr, Qt::Window);
  window.setWindowTitle(QStringLiteral("History"));
  window.resize(600, 400);
  WorkWindowController controller(&window);
  controller.showWindow();
  ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }, 10s));
  window.showMinimized();
  ASSERT_TRUE(processEventsUntil([&] { return window.isMinimized() && !window.isActiveWindow(); }, 10s));

  // The tray's Open Pictavo, Tutorials… and `pictavo open` all show the window this way.
  controller.showWindow();
  EXPECT_TRUE(processEventsUntil([&] { return !window.isMinimized() && window.isActiveWindow(); }, 10s));
}

constexpr QRgb capturedWallpaper = 0x2850a0;

// Where a capture starts: Home's Capture Area card, the first-run guide's "Capture Now", or the action itself
// (as a shortcut or the tray starts it) with the main window up.
enum class CaptureRoad { homeCard, guideButton, action };

// On a display shared with later tests: the capture ended (its overlay kept the keyboard and covered a later
// test's windows and pictures) with the windows it set aside back, then none of the windows the test showed left up.
class CaptureRoadsWmTest : public ::testing::TestWithParam<CaptureRoad> {
 protected:
  void TearDown() override {
    ScreenshotCoordinator& coordinator = ScreenshotCoordinator::shared();
    if (coordinator.isActive()) coordinator.canvasDidCancel();
    // A frozen screen still being taken has our windows aside: they come back when it ends, which may be after
    // the capture was given up.
    EXPECT_TRUE(processEventsUntil([&] {
      return !coordinator.isActive() && !OwnWindowsAside::unsettledSince(OwnWindowsAside::mark());
    }, 20s));
  }

 private:
  const testing::ShownWindowsClosed shownWindowsClosed_;
};

TEST_P(CaptureRoadsWmTest, TheFrozenScreenLeavesTheWindowOut) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // Another application's window fills the screen under ours, in one known colour.
  testing::OtherXClient other;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const xcb_window_t back = other.plainWindow(screen, capturedWallpaper, false);
  other.map(back);
  ASSERT_TRUE(processEventsUntil([&] { return other.framed(back); }, 10s));
  installInterfaceServices();
  AppSettings::shared().setFreezeScreen(true);

  QString buttonName = QStringLiteral("home.action.captureArea");
  if (GetParam() == CaptureRoad::guideButton) {
    ShellServices::shared().showOnboarding();
    OnboardingWindowController::shared().go(OnboardingStep::tryCapture, std::nullopt, false);
    buttonName = QStringLiteral("onboarding.captureNow");
  } else {
    ShellServices::shared().showMainWindow(MainPage::home);
  }
  QWidget* button = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* found = window->findChild<QWidget*>(buttonName); found && found->isVisible()) button = found;
    return button && button->window()->isActiveWindow();
  }, 20s));
  const QRect shown = button->window()->frameGeometry();

  if (GetParam() == CaptureRoad::action) AppActions::perform(AppAction::captureArea);
  else ASSERT_TRUE(videoe2e::clickOn(videoe2e::centreOf(button)));

  ScreenshotCoordinator& coordinator = ScreenshotCoordinator::shared();
  ASSERT_TRUE(processEventsUntil([&] { return coordinator.isActive(); }, 30s));
  // The frozen screen shows, under the overlay's tint, the same where the window was as beside it.
  const QPoint inside = shown.center();
  const QPoint beside(shown.right() + 40 < screen.right() ? shown.right() + 40 : shown.left() - 40,
                      inside.y());
  QRgb there = 0, next = 0;
  EXPECT_TRUE(processEventsUntil([&] {
    there = other.screenPixel(inside).value_or(0);
    next = other.screenPixel(beside).value_or(0);
    return there == next && there != 0;
  }, 20s)) << std::hex << there << " where the window was, " << next << " beside it";
}

INSTANTIATE_TEST_SUITE_P(, CaptureRoadsWmTest,
                         ::testing::Values(CaptureRoad::homeCard, CaptureRoad::guideButton, CaptureRoad::action),
                         [](const auto& info) {
                           switch (info.param) {
                             case CaptureRoad::homeCard: return std::string("HomeCard");
                             case CaptureRoad::guideButton: return std::string("GuideButton");
                             case CaptureRoad::action: return std::string("Action");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace pictavo
