#include "capture/session/overlay_panel.h"

#include "capture/session/model/session_settings_fixture.h"
#include "capture/session/view/screenshot_canvas_view.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(OverlayPanel, ClampsPointerPositionsToTheLastHalfPoint) {
  const QSizeF size(1920, 1080);
  struct Case {
    QPointF in;
    std::optional<QPointF> out;
  };
  const std::vector<Case> cases = {
      {{100, 100}, std::nullopt},
      {{1919.5, 1079.5}, std::nullopt},
      {{1919.7, 500}, QPointF(1919.5, 500)},
      {{-40, 2000}, QPointF(0, 1079.5)},
      {{2500, -3}, QPointF(1919.5, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(OverlayPanel::clampedLocation(c.in, size), c.out);
  // A panel shrunk to a point clamps nothing.
  EXPECT_FALSE(OverlayPanel::clampedLocation({5, 5}, QSizeF(1, 1)));
}

TEST(OverlayPanel, TopEdgeGuardKeepsThePointerOffTheTopRowUnlessAScreenLiesAbove) {
  const QRectF frame(0, 0, 1920, 1080);
  const QRectF above(0, 1080, 1920, 1080);
  const QRectF beside(1920, 0, 1920, 1080);
  struct Case {
    QPointF pointer;
    std::vector<QRectF> others;
    std::optional<QPointF> moved;
  };
  const std::vector<Case> cases = {
      {{500, 1080}, {}, QPointF(500, 1079)},
      {{500, 1079.5}, {beside}, QPointF(500, 1079)},
      {{500, 1080.5}, {}, QPointF(500, 1079)},
      {{500, 1079}, {}, std::nullopt},         // one point below: free
      {{500, 1081}, {}, std::nullopt},         // beyond the guarded band
      {{1920, 1080}, {}, std::nullopt},        // the right edge is not this screen's
      {{500, 1080}, {above}, std::nullopt},    // crossing up is allowed
  };
  for (const Case& c : cases) EXPECT_EQ(OverlayPanel::topEdgeCorrection(c.pointer, frame, c.others), c.moved);
}

class OverlayPanelTest : public SessionSettingsFixture {
 protected:
  OverlayPanelTest() {
    saved_ = OverlayPanel::pointer();
    savedFrames_ = OverlayPanel::screenFrames();
    OverlayPanel::pointer() = {[this] { return pointer_; }, [this](QPointF p) { warps_.push_back(p); },
                               [this] { return buttonDown_; }};
    OverlayPanel::screenFrames() = [] { return std::vector<QRectF>{QRectF(0, 0, 400, 300)}; };
  }
  ~OverlayPanelTest() override {
    OverlayPanel::pointer() = saved_;
    OverlayPanel::screenFrames() = savedFrames_;
  }

  OverlayPanel::Pointer saved_;
  std::function<std::vector<QRectF>()> savedFrames_;
  std::optional<QPointF> pointer_ = QPointF(100, 300);
  bool buttonDown_ = false;
  std::vector<QPointF> warps_;
};

TEST_F(OverlayPanelTest, GuardRunsOnlyWhileShownAndIdle) {
  OverlayPanel panel(QRect(0, 0, 400, 300), QRectF(0, 0, 400, 300));
  auto* canvas = new ScreenshotCanvasView(QImage(), {}, CaptureMode::area, settings_, QSizeF(400, 300));
  panel.setCanvas(canvas);
  panel.guardTopEdge();
  EXPECT_TRUE(warps_.empty());  // not shown

  panel.orderFrontRegardless();  // installs the monitors and runs the guard once
  ASSERT_EQ(warps_.size(), 1u);
  EXPECT_EQ(warps_[0], QPointF(100, 299));
  panel.orderFrontRegardless();
  EXPECT_EQ(warps_.size(), 1u);  // installed once

  buttonDown_ = true;
  panel.guardTopEdge();
  EXPECT_EQ(warps_.size(), 1u);
  buttonDown_ = false;

  canvas->model().mouseDown({QPointF(10, 10)});
  canvas->model().mouseDragged({QPointF(200, 200)});
  canvas->model().mouseUp({QPointF(200, 200)});
  ASSERT_TRUE(canvas->model().isSelectionLocked());
  panel.guardTopEdge();
  EXPECT_EQ(warps_.size(), 1u);

  panel.orderOut();
  EXPECT_FALSE(panel.hasEdgeMonitors());
}

TEST_F(OverlayPanelTest, ADragLeavingTheCanvasReachesItClamped) {
  OverlayPanel panel(QRect(0, 0, 400, 300), QRectF(0, 0, 400, 300));
  auto* canvas = new ScreenshotCanvasView(QImage(), {}, CaptureMode::area, settings_, QSizeF(400, 300));
  panel.setCanvas(canvas);
  struct Seen : QObject {
    std::vector<QPointF> positions;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseMove) positions.push_back(static_cast<QMouseEvent*>(event)->position());
      return false;
    }
  } seen;
  // Installed after the panel's filter, so it runs first and sees what arrives; the clamped copy comes back
  // through it too.
  canvas->installEventFilter(&seen);
  QMouseEvent outside(QEvent::MouseMove, QPointF(450, -20), QPointF(450, -20), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &outside);
  ASSERT_EQ(seen.positions.size(), 2u);
  EXPECT_EQ(seen.positions[1], QPointF(399.5, 0));
}

}  // namespace
}  // namespace pictavo
