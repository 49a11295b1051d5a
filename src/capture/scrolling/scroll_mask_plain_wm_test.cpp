// On a desktop without a compositing manager nothing can be see-through: while a scrolling capture runs, the
// screen shows the windows around and inside the capture area as they are, framed by the area's edge and its
// pills, not a black screen.
#include "capture/scrolling/scroll_controller_fixture.h"
#include "platform/testing/other_x_client.h"
#include "platform/x11/compositing_manager.h"

namespace pictavo {
namespace {

class ScrollMaskPlainWmTest : public testsupport::ScrollControllerFixture {};

TEST_F(ScrollMaskPlainWmTest, TheScreenAroundAndInsideTheAreaShowsTheWindowsBeneath) {
  ASSERT_FALSE(x11::compositingManagerRuns().value_or(true)) << "the test display runs a compositing manager";
  testing::OtherXClient other;
  constexpr QRgb backdrop = 0xE8D8B0;
  const std::optional<xcb_window_t> window = other.coverScreen(backdrop);
  ASSERT_TRUE(window) << "the screen does not show the other window";

  const QRect area(200, 150, 400, 600);
  fake.place(QSize(1920, 1080), area);
  start();
  ScrollMaskWindow* mask = controller.maskWindow();
  ASSERT_TRUE(mask);
  const auto id = xcb_window_t(mask->winId());
  // Shown once the area's edge is drawn.
  ASSERT_TRUE(processEventsUntil([&] { return other.viewable(id) && other.screenPixel(area.topLeft() - QPoint(1, 1)) != backdrop; },
                                 std::chrono::seconds(10)))
      << "the area's edge is not drawn";
  const QRect panel = controller.panel()->frameGeometry();
  for (const QPoint at : {QPoint(1500, 200), QPoint(100, 1000), area.center(), QPoint(area.center().x(), area.top() + 40)}) {
    if (panel.contains(at)) continue;
    EXPECT_EQ(other.screenPixel(at).value_or(0), backdrop) << at.x() << "," << at.y() << " shows " << std::hex
                                                            << other.screenPixel(at).value_or(0);
  }
  const QRect sizePill = controller.maskView()->sizePillRect().toAlignedRect();
  EXPECT_NE(other.screenPixel(sizePill.center()).value_or(backdrop), backdrop) << "the size pill is not shown";
  controller.cancel();
  other.unmap(*window);
}

}  // namespace
}  // namespace pictavo
