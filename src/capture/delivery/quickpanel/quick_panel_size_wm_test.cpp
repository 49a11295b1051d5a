// The panel as the display server shows it under a window manager.
#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/quickpanel/quick_panel_geometry.h"
#include "capture/delivery/quickpanel/quick_panel_test_support.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/x11/xcb_reply.h"

#include <QEvent>
#include <QResizeEvent>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <vector>

namespace pictavo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// The sizes Qt was told its window has.
class Sizes final : public QObject {
 public:
  std::vector<QSize> seen;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) seen.push_back(static_cast<QResizeEvent*>(event)->size());
    return false;
  }
};

struct PanelOnTheServer : QuickHistory {
  QuickCapturePanel panel{store, settings};
};

// After a busy launch openbox once left the shown panel at the size its window was made at, its card cut off:
// a size the window manager gives the panel is put right again.
TEST_F(PanelOnTheServer, ASizeTheWindowManagerGaveItIsPutRight) {
  panel.show(screenshot(QStringLiteral("Shot"), QSize(300, 200)), true, std::nullopt);
  const QSize wanted =
      QuickPanelGeometry::frames({1, false, false, QuickPanelMetrics::of(settings.overlaySize()), settings.overlayCorner()})
          .window;
  testing::OtherXClient server;
  const auto id = xcb_window_t(panel.window()->winId());
  ASSERT_TRUE(processEventsUntil([&] { return server.viewable(id); }, 10s));
  const auto shown = [&] {
    const auto geometry =
        x11::takeReply(xcb_get_geometry_reply(server.connection(), xcb_get_geometry(server.connection(), id), nullptr));
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
  };
  ASSERT_TRUE(processEventsUntil([&] { return shown() == wanted; }, 10s));

  Sizes sizes;
  panel.window()->installEventFilter(&sizes);
  const QSize other(320, 300);
  const std::uint32_t values[] = {std::uint32_t(other.width()), std::uint32_t(other.height())};
  xcb_configure_window(server.connection(), id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  server.sync();
  ASSERT_TRUE(processEventsUntil([&] { return std::ranges::find(sizes.seen, other) != sizes.seen.end(); }, 10s))
      << "the window manager's size never reached the panel";
  EXPECT_TRUE(processEventsUntil([&] { return shown() == wanted; }, 10s))
      << "the server shows " << shown().width() << "x" << shown().height();
  panel.window()->removeEventFilter(&sizes);
}

}  // namespace
}  // namespace pictavo
