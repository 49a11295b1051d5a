// The source selection over the screen, driven from outside through XTest as a user would, with a window
// manager and another client's window to pick.
#include "recording/interface/recording_selection_overlay.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/session/keyboard_grab.h"
#include "capture/session/overlay_panel.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/typing_x_client.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_selection_view.h"
#include "recording/interface/recording_start_badge.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

constexpr std::uint32_t tabKeysym = 0xff09;
constexpr std::uint32_t leftKeysym = 0xff51;
constexpr std::uint32_t returnKeysym = 0xff0d;
constexpr std::uint32_t escapeKeysym = 0xff1b;

// A user at the keyboard and mouse, and another application's window, on a connection of their own.
class RecordingUser : public testing::TypingXClient {
 public:
  void tap(std::uint32_t keysym) {
    TypingXClient::tap(keysym);
    settle();
  }
  void moveTo(QPoint at) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, std::int16_t(at.x()),
                        std::int16_t(at.y()), 0);
    sync();
    settle();
  }
  void button(bool down) {
    xcb_test_fake_input(c_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    sync();
    settle();
  }
  void click(QPoint at) {
    moveTo(at);
    button(true);
    button(false);
  }
  void drag(QPoint from, QPoint to) {
    moveTo(from);
    button(true);
    for (int step = 1; step <= 8; ++step) moveTo(from + (to - from) * step / 8);
    button(false);
  }
  xcb_window_t openWindow(QRect rect, const char* title) {
    const xcb_window_t w = plainWindow(rect, 0x3366cc, false);
    setProcess(w, 4242);
    setClassAndTitle(w, "Painter", QString::fromUtf8(title));
    struct {
      std::uint32_t flags, pad[4], minW, minH, maxW, maxH, incW, incH, minA[2], maxA[2], baseW, baseH, gravity;
    } hints{};
    hints.flags = 1 | 2;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        sizeof hints / 4, &hints);
    map(w);
    return w;
  }

 private:
  static void settle() {
    processEventsUntil([] { return false; }, std::chrono::milliseconds(40));
  }
};

TEST(RecordingSelectionOverlayWMTest, AUserDrawsAnAreaPicksAWindowStartsAndLeaves) {
  RecordingAccess::opensDevices() = false;
  RecordingUser user;
  const xcb_window_t other = user.openWindow(QRect(700, 300, 400, 300), "Sketch");
  ASSERT_TRUE(processEventsUntil([&] { return user.framed(other); }));
  const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();

  KeyboardGrab keyboard;
  RecordingSelectionOverlay overlay(&keyboard);
  std::vector<RecordingTarget> started;
  int cancelled = 0;
  overlay.onStart = [&](const RecordingTarget& target) { started.push_back(target); };
  overlay.onCancel = [&] { ++cancelled; };
  QImage still(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_RGB32);
  still.fill(QColor(90, 90, 90));
  overlay.begin({}, still);
  ASSERT_TRUE(overlay.isOpen());
  ASSERT_TRUE(processEventsUntil([&] { return overlay.panel()->isVisible() && keyboard.isHeld(); }));
  RecordingSelectionView* view = overlay.view();

  // A drag makes an area covering exactly the dragged pixels, in global bottom-left points.
  user.drag(QPoint(100, 120), QPoint(340, 280));
  ASSERT_TRUE(processEventsUntil([&] {
    return view->currentTarget() && view->currentTarget()->rect == QRectF(100, screenHeight - 280, 240, 160);
  }));
  EXPECT_EQ(view->currentTarget()->rect, QRectF(100, screenHeight - 280, 240, 160));
  EXPECT_EQ(view->target(), RecordingSetupBar::Target::area);

  // Tab reaches the target tiles on the chosen one; the left arrow picks the window tile.
  user.tap(tabKeysym);
  user.tap(tabKeysym);
  EXPECT_TRUE(processEventsUntil([&] { return view->setupBar()->focusedButton() == view->setupBar()->areaTile(); }));
  user.tap(leftKeysym);
  EXPECT_TRUE(processEventsUntil([&] { return view->target() == RecordingSetupBar::Target::window; }));
  EXPECT_EQ(view->setupBar()->focusedButton(), view->setupBar()->windowTile());

  // A click picks the other application's window.
  user.click(QPoint(900, 450));
  ASSERT_TRUE(processEventsUntil([&] { return view->selectedWindow().has_value(); }));
  EXPECT_EQ(view->selectedWindow()->windowID, other);

  // Its size menu resizes it to 1280 x 720, frame included, as the picked window was measured.
  const QSize decoration = view->selectedWindow()->frame.size().toSize() - QSize(400, 300);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(400));
  QWidget* sizeButton = view->startBadge()->sizeButton();
  ASSERT_TRUE(sizeButton->isVisible());
  user.click(sizeButton->mapToGlobal(sizeButton->rect().center()));
  QWidget* row = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    row = firstSubview<QWidget>(overlay.panel(), QStringLiteral("rec.menu.windowSize.1280x720"));
    return row && row->isVisible();
  }));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  user.click(row->mapToGlobal(row->rect().center()));
  EXPECT_TRUE(processEventsUntil([&] { return !view->setupBar()->openMenuKind(); })) << "the row closes its menu";
  QSize clientSize;
  EXPECT_TRUE(processEventsUntil([&] {
    auto* geometry = xcb_get_geometry_reply(user.connection(), xcb_get_geometry(user.connection(), other), nullptr);
    if (geometry) clientSize = QSize(geometry->width, geometry->height);
    std::free(geometry);
    return clientSize == QSize(1280, 720) - decoration;
  }, std::chrono::seconds(10))) << clientSize.width() << "x" << clientSize.height() << " selection "
                                 << view->selection()->width() << "x" << view->selection()->height();
  // The selection takes the window manager's answer once the resize has settled.
  EXPECT_TRUE(processEventsUntil([&] {
    return view->selectedWindow() && view->selectedWindow()->frame.size() == QSizeF(1280, 720);
  }, std::chrono::seconds(10)));
  ASSERT_TRUE(view->selectedWindow());
  EXPECT_EQ(view->selectedWindow()->frame.size(), QSizeF(1280, 720));
  EXPECT_TRUE(view->noteChip()->isHidden()) << view->noteChip()->text().toStdString();

  // Return (focus on a group of several tiles) hands the target over and closes the overlay first.
  user.tap(returnKeysym);
  ASSERT_TRUE(processEventsUntil([&] { return !started.empty(); }));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].windowID, other);
  EXPECT_EQ(started[0].title, "Sketch");
  EXPECT_FALSE(overlay.isOpen());
  EXPECT_FALSE(keyboard.isHeld());

  // Esc leaves and the keyboard is free for another client.
  overlay.begin({}, still);
  ASSERT_TRUE(processEventsUntil([&] { return overlay.panel() && overlay.panel()->isVisible() && keyboard.isHeld(); }));
  EXPECT_FALSE(user.canGrabKeyboard());
  user.tap(escapeKeysym);
  EXPECT_TRUE(processEventsUntil([&] { return cancelled > 0; }));
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(overlay.isOpen());
  EXPECT_TRUE(processEventsUntil([&] { return user.canGrabKeyboard(); }, std::chrono::seconds(5)));
  RecordingAccess::opensDevices() = true;
}

}  // namespace
}  // namespace pictavo
