// On a desktop without a compositing manager nothing can be see-through: the ripple at a recorded click shows
// its rings and badge over what lies beneath, not a black square.
#include "guides/recorder/step_recorder_hud.h"

#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/x11/compositing_manager.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(ClickRippleWmTest, TheRipplesCornersShowTheWindowBeneathOnAPlainDesktop) {
  ASSERT_FALSE(x11::compositingManagerRuns().value_or(true)) << "the test display runs a compositing manager";
  testing::OtherXClient other;
  constexpr QRgb backdrop = 0xE8D8B0;
  const std::optional<xcb_window_t> window = other.coverScreen(backdrop);
  ASSERT_TRUE(window) << "the screen does not show the other window";

  const QPointer<QWidget> ripple = ClickRipple::show(QColor(0xE0, 0x30, 0x30), 3, false, QPointF(600, 500));
  ASSERT_TRUE(ripple);
  const auto id = xcb_window_t(ripple->winId());
  ASSERT_TRUE(processEventsUntil([&] { return other.viewable(id); }, 10s));
  const std::optional<QPoint> origin = other.rootOrigin(id);
  ASSERT_TRUE(origin);
  // Once it has painted (an unpainted window still shows what lay beneath), its corners and its middle, inside
  // the inner ring, show the window beneath.
  QImage shown;
  ASSERT_TRUE(processEventsUntil([&] {
    shown = other.screenArea(QRect(*origin, QSize(120, 120)));
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if ((shown.pixel(x, y) & 0xffffff) != backdrop) return true;
    return false;
  }, 10s)) << "the ripple never painted";
  for (const QPoint local : {QPoint(2, 2), QPoint(117, 2), QPoint(2, 117), QPoint(117, 117), QPoint(60, 60)})
    EXPECT_EQ(shown.pixel(local) & 0xffffff, backdrop) << local.x() << "," << local.y();
  other.unmap(*window);
  EXPECT_TRUE(processEventsUntil([&] { return !ripple; }, 10s)) << "the ripple did not close";
}

}  // namespace
}  // namespace pictavo
