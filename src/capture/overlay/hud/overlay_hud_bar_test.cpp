#include "capture/overlay/hud/overlay_hud_bar.h"
#include "capture/overlay/style/overlay_surface_effect.h"
#include "capture/overlay/style/recording_bar_style.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(OverlayHUDBarTest, DividersAreCentredOnePointStrips) {
  OverlayHUDBar bar;
  bar.resize(300, 44);
  bar.setDividers({100, 200});
  const auto rects = bar.dividerRects();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], QRectF(100, 13, 1, 18));
  EXPECT_EQ(rects[1], QRectF(200, 13, 1, 18));
}

TEST(OverlayHUDBarTest, FloatingStyleSetsTheSurfaceColoursAndTheShadow) {
  OverlayHUDBar bar;
  EXPECT_FALSE(bar.castsShadow());
  EXPECT_EQ(OverlaySurfaceEffect::find(&bar), nullptr);
  bar.applyFloatingStyle(20);
  EXPECT_TRUE(bar.castsShadow());
  EXPECT_EQ(bar.borderColor(), RecordingBarStyle::border());
  EXPECT_EQ(bar.dividerColor(), RecordingBarStyle::border());
  EXPECT_EQ(bar.dividerHeight(), 20);
  auto* effect = OverlaySurfaceEffect::find(&bar);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->shadow()->cornerRadius, 20);
  EXPECT_EQ(effect->shadow()->blurRadius, 18);
  EXPECT_EQ(effect->shadow()->offset, 10);
  EXPECT_DOUBLE_EQ(effect->shadow()->opacity, 0.4);
  bar.setCornerRadius(12);
  EXPECT_EQ(effect->shadow()->cornerRadius, 12) << "the shadow follows the radius";
}

TEST(OverlayHUDBarTest, ClicksOnTheEmptySurfaceAreSwallowed) {
  struct Canvas : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  } canvas;
  canvas.resize(400, 200);
  auto* bar = new OverlayHUDBar(&canvas);
  bar->setGeometry(10, 10, 200, 44);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 20), QPointF(60, 30), Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(bar, &press);
  EXPECT_TRUE(press.isAccepted());
  EXPECT_EQ(canvas.presses, 0);
}

TEST(OverlayHUDBarTest, ZeroRadiusDrawsASquareBorder) {
  OverlayHUDBar bar;
  bar.setCornerRadius(0);
  bar.setFillColor(Qt::black);
  bar.setBorderColor(Qt::white);
  bar.resize(40, 20);
  QImage image(bar.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  bar.render(&image);
  EXPECT_GT(image.pixelColor(0, 0).red(), 100) << "the corner pixel is bordered, not cut round";
}

}  // namespace
}  // namespace pictavo
