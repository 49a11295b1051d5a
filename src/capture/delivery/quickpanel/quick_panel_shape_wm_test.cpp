// On a desktop without a compositing manager a window cannot be see-through: the quick panel shows its cards and
// the desktop around them, never a black box.
#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/quickpanel/quick_panel_test_support.h"
#include "capture/delivery/quickpanel/quick_panel_wm_test_support.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/x11/compositing_manager.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

constexpr std::uint32_t desktopColour = 0x3a7f5c;

// The desktop a plain colour while the test runs; the server's own background again after it.
struct PlainDesktop : QuickHistory {
  testing::OtherXClient server;
  QuickCapturePanel panel{store, settings};

  void SetUp() override {
    QuickHistory::SetUp();
    setBackground(XCB_CW_BACK_PIXEL, desktopColour);
  }
  void TearDown() override {
    panel.window()->hide();
    setBackground(XCB_CW_BACK_PIXMAP, XCB_BACK_PIXMAP_NONE);
    QuickHistory::TearDown();
  }
  void setBackground(std::uint32_t which, std::uint32_t value) {
    xcb_change_window_attributes(server.connection(), server.screen()->root, which, &value);
    xcb_clear_area(server.connection(), 0, server.screen()->root, 0, 0, 0, 0);
    server.sync();
  }
};

TEST_F(PlainDesktop, TheDesktopShowsAroundTheQuickPanelsCards) {
  ASSERT_FALSE(x11::compositingManagerRuns().value_or(true)) << "the test display runs a compositing manager";
  const CaptureDocument shot = screenshot(QStringLiteral("Shot"), QSize(400, 300));
  panel.show(shot, true, std::nullopt);
  QWidget* window = panel.window();
  const auto id = xcb_window_t(window->winId());
  ASSERT_TRUE(processEventsUntil([&] { return atRest(server, window); }, 10s))
      << "the server shows " << testing::describe(server.rootGeometry(id));
  const QPoint origin = window->pos();
  const auto shown = [&](QPoint local) { return server.screenPixel(origin + local).value_or(0); };
  const QRect frame = panel.card()->geometry();
  ASSERT_TRUE(processEventsUntil([&] { return shown(frame.center()) != desktopColour; }, 10s))
      << "the card is not drawn";

  // The margin beside and above the card, and just outside its rounded corner.
  const QPoint outside[] = {{1, 1}, {window->width() / 2, 1}, {1, window->height() / 2}, {1, window->height() - 2},
                            frame.topLeft() + QPoint(1, 1)};
  for (const QPoint local : outside)
    EXPECT_EQ(shown(local), desktopColour) << local.x() << "," << local.y() << " shows " << std::hex << shown(local);
  EXPECT_NE(shown(frame.center() + QPoint(0, frame.height() / 2 - 8)), desktopColour) << "the card's foot is cut off";
}

}  // namespace
}  // namespace pictavo
