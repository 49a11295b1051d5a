#include "capture/session/view/overlay_crosshair.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

class OverlayCrosshairTest : public ::testing::Test {
 protected:
  OverlayCrosshairTest() {
    parent_.resize(400, 300);
    crosshair_ = new OverlayCrosshair(&parent_);
    crosshair_->setGeometry(parent_.rect());
    parent_.show();
  }

  QWidget parent_;
  OverlayCrosshair* crosshair_;
};

TEST_F(OverlayCrosshairTest, LinesAreOneDevicePixelInsideThreePixelBandsAtScaleTwo) {
  crosshair_->update(QPointF(100.7, 50.2), 2);

  ASSERT_TRUE(crosshair_->isVisible());
  EXPECT_EQ(crosshair_->lines()[0], QRectF(100.5, 0, 0.5, 300));
  EXPECT_EQ(crosshair_->lines()[1], QRectF(0, 50.0, 400, 0.5));
  EXPECT_EQ(crosshair_->edges()[0], QRectF(100.0, 0, 1.5, 300));
  EXPECT_EQ(crosshair_->edges()[1], QRectF(0, 49.5, 400, 1.5));
}

TEST_F(OverlayCrosshairTest, ScaleBelowOneCountsAsOne) {
  for (double scale : {0.0, -2.0, 0.5}) {
    crosshair_->update(QPointF(10.9, 20.4), scale);
    EXPECT_EQ(crosshair_->lines()[0], QRectF(10, 0, 1, 300)) << scale;
    EXPECT_EQ(crosshair_->lines()[1], QRectF(0, 20, 400, 1)) << scale;
  }
}

TEST_F(OverlayCrosshairTest, NoPointHidesWithoutMovingTheLines) {
  crosshair_->update(QPointF(30, 40), 1);
  crosshair_->update(std::nullopt, 1);

  EXPECT_FALSE(crosshair_->isVisible());
  EXPECT_EQ(crosshair_->lines()[0].x(), 30);

  crosshair_->update(QPointF(60, 70), 1);
  EXPECT_TRUE(crosshair_->isVisible());
  EXPECT_EQ(crosshair_->lines()[0].x(), 60);
}

TEST_F(OverlayCrosshairTest, ClicksPassThroughToTheViewBeneath) {
  crosshair_->update(QPointF(100, 100), 1);
  EXPECT_EQ(parent_.childAt(100, 200), nullptr);
}

}  // namespace
}  // namespace pictavo
