#include "editor/canvas/canvas_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::canvasOver;
using testsupport::Pointer;

std::unique_ptr<ProjectCanvasView> croppingCanvas() {
  auto canvas = canvasOver({1000, 1000}, {1000, 1000});
  canvas->setCropping(true);
  return canvas;
}

TEST(CanvasCrop, ANewCropIsOneStepAndSnapsToTheThirds) {
  auto canvas = croppingCanvas();
  Pointer pointer(*canvas);
  pointer.press({331, 100});
  EXPECT_EQ(canvas->caughtGuides().x, 1000.0 / 3);
  pointer.move({600, 502});
  EXPECT_EQ(canvas->caughtGuides().y, 500);
  pointer.release({600, 502});
  EXPECT_EQ(canvas->caughtGuides(), ProjectCanvasView::Guides{});
  ASSERT_TRUE(canvas->document().crop.has_value());
  EXPECT_EQ(*canvas->document().crop, QRectF(333, 100, 267, 400));
  EXPECT_EQ(canvas->history().undoActionName(), QStringLiteral("Crop"));
  EXPECT_EQ(canvas->history().undoCount(), 1u);
}

TEST(CanvasCrop, CommandSwitchesSnappingOffAndSmallCropsAreDropped) {
  auto canvas = croppingCanvas();
  Pointer(*canvas).drag({331, 100}, {600, 502}, Qt::ControlModifier);
  EXPECT_EQ(*canvas->document().crop, QRectF(331, 100, 269, 402));
  Pointer(*canvas).drag({50, 50}, {53, 200});  // 3 wide
  EXPECT_EQ(*canvas->document().crop, QRectF(331, 100, 269, 402));
  EXPECT_EQ(canvas->history().undoCount(), 1u);
}

TEST(CanvasCrop, PressesPickHandlesMovesOrNewCrops) {
  auto canvas = croppingCanvas();
  // Without a crop, a corner's handle is live on the image's corner, also just outside it.
  Pointer(*canvas).drag({1004, 1004}, {800, 700}, Qt::ControlModifier);
  EXPECT_EQ(*canvas->document().crop, QRectF(0, 0, 800, 700));
  // Inside, away from the handles: a move, confined to the image.
  Pointer(*canvas).drag({400, 400}, {700, 400}, Qt::ControlModifier);
  EXPECT_EQ(*canvas->document().crop, QRectF(200, 0, 800, 700));
  // Outside the crop: a new one.
  Pointer(*canvas).drag({100, 900}, {150, 950}, Qt::ControlModifier);
  EXPECT_EQ(*canvas->document().crop, QRectF(100, 900, 50, 50));
}

TEST(CanvasCrop, RatiosAndDeletion) {
  auto canvas = canvasOver({800, 600}, {800, 600});
  canvas->setCropRatio(CropRatio::square);
  EXPECT_EQ(*canvas->document().crop, QRectF(100, 0, 600, 600));
  canvas->setCropRatio(CropRatio::wide);
  EXPECT_EQ(*canvas->document().crop, QRectF(100, 132, 600, 337));
  canvas->setCropRatio(CropRatio::free);
  EXPECT_EQ(*canvas->document().crop, QRectF(100, 132, 600, 337));
  canvas->setCropping(true);
  testsupport::pressKey(*canvas, Qt::Key_Delete);
  EXPECT_FALSE(canvas->document().crop.has_value());
  EXPECT_TRUE(canvas->isCropping());
  canvas->setCrop(QRectF(0, 0, 800, 600));  // the whole image is no crop
  EXPECT_FALSE(canvas->document().crop.has_value());
}

TEST(CanvasCrop, CropModeShowsTheWholeImageAndMapsOneToOne) {
  auto canvas = canvasOver({400, 300}, {400, 300});
  canvas->setCrop(QRectF(100, 50, 200, 100));
  EXPECT_EQ(canvas->canvasSize(), QSizeF(200, 100));
  EXPECT_EQ(canvas->viewToImage({0, 0}), QPointF(100, 50));
  canvas->setCropping(true);
  EXPECT_EQ(canvas->canvasSize(), QSizeF(400, 300));
  EXPECT_EQ(canvas->viewToImage({0, 0}), QPointF(0, 0));
  canvas->setCropping(false);
  EXPECT_EQ(canvas->canvasSize(), QSizeF(200, 100));
}

}  // namespace
}  // namespace pictavo
