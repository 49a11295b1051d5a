// The floating recording displays as the X server sees them: window and input shapes, and the countdown's
// hold on the keyboard.
#include "app/test_pictures.h"
#include "foundation/settings/app_settings.h"
#include "capture/session/keyboard_grab.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/typing_x_client.h"
#include "recording/interface/coordinator/recording_session_chrome.h"
#include "recording/interface/pill/recording_control_pill.h"
#include "recording/interface/pill/recording_countdown_view.h"
#include "recording/interface/pill/recording_hud_card.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <xcb/shape.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

xcb_connection_t* qtConnection() {
  return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window's input shape as the server keeps it (XFixes cannot read an input shape back).
QRegion inputShape(xcb_window_t window) {
  xcb_connection_t* c = qtConnection();
  QRegion shape;
  if (auto* reply = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr)) {
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
      shape += QRect(r[i].x, r[i].y, r[i].width, r[i].height);
    std::free(reply);
  }
  return shape;
}

TEST(RecordingHUDWindows, ThePillIsCutToItsCardsAndTakesClicksOnlyOnItsControls) {
  // Another application's window behind the pill, so that what the pill leaves uncovered shows.
  testing::OtherXClient other;
  const xcb_window_t behind = other.plainWindow(QRect(0, 0, 900, 400), 0x4a7fb5, true);
  other.map(behind);
  RecordingOptions options;
  auto* pill = new RecordingControlPill(options, std::nullopt);
  pill->setShowsNote(true);
  HUDPanel panel(pill->size());
  panel.setContentView(pill);
  panel.move(100, 100);
  panel.orderFrontRegardless();
  ASSERT_TRUE(processEventsUntil([&] { return pill->isVisible() && !panel.mask().isEmpty(); }, 5s));
  const QPoint cardCentre = pill->cardFrame().center();
  const QPoint noteCentre = pill->noteCard()->geometry().center();
  const QPoint margin(4, 4);

  const QRegion input = inputShape(xcb_window_t(panel.winId()));
  EXPECT_TRUE(input.contains(cardCentre));
  EXPECT_FALSE(input.contains(noteCentre)) << "the note lets clicks through";
  EXPECT_FALSE(input.contains(margin)) << "the shadow margin lets clicks through";

  // No compositing manager on this display: the window itself is cut to the two cards.
  const QRegion visible = panel.mask();
  EXPECT_TRUE(visible.contains(cardCentre));
  EXPECT_TRUE(visible.contains(noteCentre));
  EXPECT_FALSE(visible.contains(margin));

  // What a user sees on a desktop without a compositing manager: the cards, no black corners.
  processEventsUntil([] { return false; }, 500ms);
  const QPixmap onScreen = QGuiApplication::primaryScreen()->grabWindow(0, 80, 80, panel.width() + 40, panel.height() + 40);
  const QString path = testing::picturePath(QStringLiteral("recording-pill-x11-no-compositor.png"));
  ASSERT_TRUE(onScreen.save(path)) << path.toStdString();

  pill->setShowsNote(false);
  ASSERT_TRUE(processEventsUntil([&] { return pill->noteCard()->isHidden(); }, 2s));
  EXPECT_FALSE(panel.mask().contains(noteCentre)) << "the shape follows the layout";
}

TEST(RecordingHUDWindows, TheCountdownTakesEscapeFromTheKeyboardAndGivesItBack) {
  testing::TypingXClient user;
  int cancels = 0;
  RecordingSessionChrome chrome(AppSettings::shared());
  chrome.showCountdown(QRectF(100, 100, 640, 480), 3, [&] { ++cancels; }, {});
  ASSERT_TRUE(processEventsUntil([&] { return KeyboardGrab::shared().isHeld(); }, 5s));
  EXPECT_FALSE(user.canGrabKeyboard());
  user.tap(0xff1b);  // Escape
  ASSERT_TRUE(processEventsUntil([&] { return cancels == 1; }, 5s));
  EXPECT_TRUE(user.canGrabKeyboard());
}

TEST(RecordingHUDWindows, SpaceStartsTheRecordingAtOnce) {
  testing::TypingXClient user;
  int starts = 0;
  auto* view = new RecordingCountdownView(3);
  HUDPanel panel(view->size(), HUDPanel::screenSaverLevel);
  view->onStartNow = [&] {
    ++starts;
    panel.orderOut();
  };
  panel.setAllowsKey(true);
  panel.setContentView(view);
  panel.orderFrontRegardless();
  ASSERT_TRUE(processEventsUntil([&] { return KeyboardGrab::shared().isHeld(); }, 5s));
  user.tap(0x20);  // space
  ASSERT_TRUE(processEventsUntil([&] { return starts == 1; }, 5s));
  EXPECT_TRUE(user.canGrabKeyboard());
}

}  // namespace
}  // namespace pictavo
