#include "video/editor/editing/video_bubble_drag.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(VideoBubbleDrag, StaysOnTheCanvasAndSnapsToCorners) {
  const QSizeF canvas(1920, 1080);
  VideoBubble start;
  start.center = QPointF(0.5, 0.5);
  start.size = 0.2;
  const QPointF topRight = start.cornerCenter(VideoBubble::Corner::topRight, canvas);
  // Within 3 % of the shorter side (32.4 px) of the corner's place, and just outside it.
  const QPointF near = topRight + QPointF(-20.0 / 1920, 20.0 / 1080);
  const QPointF far = topRight + QPointF(-40.0 / 1920, 0);
  struct Case {
    const char* name;
    QPointF translation;
    QPointF centre;
  };
  const double halfX = 0.2 * 1080 / 2 / 1920;
  const double halfY = 0.2 * 1080 / 2 / 1080;
  const std::vector<Case> cases = {
      {"moved", {0.1, -0.1}, {0.6, 0.4}},
      {"far outside stays at the edge", {-3, 4}, {halfX, 1 - halfY}},
      {"near a corner snaps", near - start.center, topRight},
      {"farther stays", far - start.center, far},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VideoBubble moved = draggedBubble(start, c.translation, canvas);
    EXPECT_NEAR(moved.center.x(), c.centre.x(), 1e-9);
    EXPECT_NEAR(moved.center.y(), c.centre.y(), 1e-9);
    EXPECT_EQ(moved.size, start.size);
  }
}

}  // namespace
}  // namespace pictavo
