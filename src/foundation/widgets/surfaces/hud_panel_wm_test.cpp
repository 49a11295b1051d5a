#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"

#include <QApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

std::optional<uint32_t> cardinalProperty(xcb_connection_t* connection, xcb_window_t window, const char* name) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, window, x11::internAtom(connection, name), XCB_ATOM_ANY, 0, 1);
  const auto reply = x11::takeReply(xcb_get_property_reply(connection, cookie, nullptr));
  std::optional<uint32_t> value;
  if (reply && xcb_get_property_value_length(reply.get()) >= 4)
    value = *static_cast<uint32_t*>(xcb_get_property_value(reply.get()));
  return value;
}

// Runs the event loop until `done` holds or two seconds pass.
TEST(HUDPanelWindowManagerTest, APanelNeverBecomesTheActiveWindowAndShowsOnEveryWorkspace) {
  QWidget editor;
  editor.setWindowTitle("Editor");
  editor.resize(400, 300);
  editor.show();
  editor.activateWindow();
  ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == &editor; }));

  HUDPanel panel(QSize(240, 40));
  panel.move(100, 100);
  panel.orderFrontRegardless();
  ASSERT_TRUE(processEventsUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
  // Clicking it must not take focus from the editor either.
  // A real click through the X server, as the user would.
  const QPoint spot = panel.mapToGlobal(QPoint(20, 20));
  ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "1"}), 0);
  bool panelTookFocus = false;
  QElapsedTimer watch;
  watch.start();
  while (watch.elapsed() < 400) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    panelTookFocus |= QGuiApplication::focusWindow() == panel.windowHandle() || QApplication::activeWindow() == &panel;
  }
  EXPECT_FALSE(panelTookFocus);
  EXPECT_FALSE(panel.allowsKey());

  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  xcb_connection_t* connection = x11->connection();
  const auto desktop = cardinalProperty(connection, xcb_window_t(panel.winId()), "_NET_WM_DESKTOP");
  ASSERT_TRUE(desktop);
  EXPECT_EQ(*desktop, 0xFFFFFFFFu);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  EXPECT_NE(cardinalProperty(connection, root, "_NET_ACTIVE_WINDOW"), uint32_t(panel.winId()));
  EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
}

// A panel made click-through while it has no native window (a change of its window flags drops it) is
// click-through once shown: showing makes the window from the widget's flags.
TEST(HUDPanelWindowManagerTest, APanelThatIgnoresTheMouseKeepsItWhenShown) {
  HUDPanel panel(QSize(120, 120));
  panel.setWindowFlag(Qt::X11BypassWindowManagerHint);
  panel.setIgnoresMouseEvents(true);
  panel.orderFrontRegardless();
  ASSERT_TRUE(processEventsUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
  EXPECT_TRUE(panel.windowHandle()->flags() & Qt::WindowTransparentForInput);
  panel.orderOut();
  panel.setIgnoresMouseEvents(false);
  panel.orderFrontRegardless();
  EXPECT_FALSE(panel.windowHandle()->flags() & Qt::WindowTransparentForInput);
}

}  // namespace
}  // namespace pictavo
