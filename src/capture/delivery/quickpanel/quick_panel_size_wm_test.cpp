// The panel as the display server shows it under a window manager.
#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/quickpanel/quick_panel_test_support.h"
#include "capture/delivery/quickpanel/quick_panel_wm_test_support.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace pictavo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// Whether the window system reported a geometry for a window other than `own`.
class Reported final : public QObject {
 public:
  QWidget* window = nullptr;
  QRect own;
  bool other = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && event->spontaneous())
      other = other || window->geometry() != own;
    return false;
  }
};

struct PanelOnTheServer : QuickHistory {
  QuickCapturePanel panel{store, settings};
};

// On a busy machine openbox has framed the shown panel at the screen's corner and the size its window was made at,
// its card cut off: a place and size the window manager gives the panel are put right, each time it does.
TEST_F(PanelOnTheServer, APlaceAndSizeTheWindowManagerGaveItArePutRight) {
  panel.show(screenshot(QStringLiteral("Shot"), QSize(300, 200)), true, std::nullopt);
  QWidget* window = panel.window();
  testing::OtherXClient server;
  const auto id = xcb_window_t(window->winId());
  ASSERT_TRUE(processEventsUntil([&] { return atRest(server, window); }, 10s))
      << "the server shows " << testing::describe(server.rootGeometry(id)) << " for "
      << testing::describe(window->geometry());
  const QRect laidOut = window->geometry();

  Reported reported;
  reported.window = window;
  reported.own = laidOut;
  window->installEventFilter(&reported);
  for (const QRect other : {QRect(0, 0, 320, 300), QRect(40, 30, 200, 150)}) {
    const std::uint32_t values[] = {std::uint32_t(other.x()), std::uint32_t(other.y()), std::uint32_t(other.width()),
                                    std::uint32_t(other.height())};
    xcb_configure_window(server.connection(), id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    server.sync();
    ASSERT_TRUE(processEventsUntil([&] { return reported.other; }, 10s))
        << "the window manager's " << testing::describe(other) << " never reached the panel";
    EXPECT_TRUE(processEventsUntil([&] { return server.rootGeometry(id) == laidOut; }, 10s))
        << "the server shows " << testing::describe(server.rootGeometry(id)) << " for "
        << testing::describe(laidOut);
    reported.other = false;
  }
  window->removeEventFilter(&reported);
}

// The warm-up shows the panel for a turn far off the screen. Managed, it had openbox keep a corner of it on the
// screen's top-left for that turn, on the desktop and in a recording made then.
TEST_F(PanelOnTheServer, TheWarmUpShowsNoPartOfThePanelOnTheScreen) {
  QWidget* window = panel.window();
  testing::OtherXClient server;
  const auto id = xcb_window_t(window->winId());
  panel.warmUp();
  // Seen while the warm-up holds it shown: the next turn takes it back, so Qt's events wait meanwhile.
  xcb_flush(qApp->nativeInterface<QNativeInterface::QX11Application>()->connection());
  ASSERT_TRUE(server.waitUntilViewable(id, 10s)) << "the warm-up never showed the panel";
  const std::optional<QRect> shown = server.rootGeometry(id);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->intersects(QGuiApplication::primaryScreen()->geometry()))
      << "the server shows the warming panel at " << testing::describe(shown);
  ASSERT_TRUE(processEventsUntil([&] { return !window->isVisible(); }, 10s));
}

}  // namespace
}  // namespace pictavo
