#include "annotate/beautify_renderer.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

BeautifyStyle styleWith(BeautifyRatio ratio, double padding, int alignment = 4) {
  BeautifyStyle style;
  style.ratio = ratio;
  style.padding = padding;
  style.alignment = alignment;
  return style;
}

TEST(BeautifyRenderer, CanvasSizes) {
  struct Case {
    QSizeF image;
    BeautifyRatio ratio;
    double padding;
    QSizeF canvas;
  };
  const Case cases[] = {
      {{1000, 500}, BeautifyRatio::auto_, 64, {1128, 628}},  {{1000, 500}, BeautifyRatio::square, 64, {1128, 1128}},
      {{1000, 500}, BeautifyRatio::story, 64, {1128, 2006}}, {{500, 1000}, BeautifyRatio::wide, 0, {1778, 1000}},
      {{400, 300}, BeautifyRatio::standard, 0, {400, 300}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BeautifyRenderer::canvasSize(styleWith(c.ratio, c.padding), c.image), c.canvas) << int(c.ratio);
}

TEST(BeautifyRenderer, ImagePlacementOnTheGrid) {
  const QSizeF image(500, 1000), canvas(1778, 1000);
  EXPECT_EQ(BeautifyRenderer::imageRect(styleWith(BeautifyRatio::wide, 0, 4), image, canvas), QRectF(639, 0, 500, 1000));
  EXPECT_EQ(BeautifyRenderer::imageRect(styleWith(BeautifyRatio::wide, 0, 0), image, canvas), QRectF(0, 0, 500, 1000));
  EXPECT_EQ(BeautifyRenderer::imageRect(styleWith(BeautifyRatio::wide, 0, 8), image, canvas).left(), 1278);
  // Top row with padding: the image's top edge is exactly the padding below the canvas top.
  const QRectF top = BeautifyRenderer::imageRect(styleWith(BeautifyRatio::story, 64, 0), {1000, 500}, {1128, 2006});
  EXPECT_EQ(top.bottom(), 2006 - 64);
}

QImage solidImage(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

TEST(BeautifyRenderer, RenderFramesTheImageAtItsOwnScale) {
  BeautifyStyle style = styleWith(BeautifyRatio::auto_, 10);
  style.shadow = 0;
  style.cornerRadius = 0;
  style.background = QStringLiteral("#0000FF");
  auto framed = BeautifyRenderer::render(solidImage(80, 40, Qt::red), style, std::nullopt, {40, 20});
  ASSERT_TRUE(framed);
  EXPECT_EQ(framed->size(), QSize(120, 80));
  EXPECT_EQ(framed->pixel(5, 5), qRgb(0, 0, 255));
  EXPECT_EQ(framed->pixel(60, 40), qRgb(255, 0, 0));
  EXPECT_EQ(framed->pixel(21, 21), qRgb(255, 0, 0));  // image starts at 10 points = 20 pixels

  auto sized = BeautifyRenderer::render(solidImage(10, 10, Qt::red), styleWith(BeautifyRatio::auto_, 64), 2.0,
                                        {1000, 500});
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->size(), QSize(2256, 1256));
}

TEST(BeautifyRenderer, RenderRefusesEmptyAndHugeOutputs) {
  auto huge = BeautifyRenderer::render(solidImage(2, 2, Qt::red), styleWith(BeautifyRatio::auto_, 0), 1.0,
                                       {20'000, 10'000});
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().kind, AnnotateError::Kind::imageUnavailable);
  EXPECT_FALSE(BeautifyRenderer::render(solidImage(2, 2, Qt::red), styleWith(BeautifyRatio::auto_, 0), 1.0, {0, 0}));
}

TEST(BeautifyRenderer, BackdropPrecedenceAndShadow) {
  BeautifyStyle style = styleWith(BeautifyRatio::auto_, 20);
  style.background = QStringLiteral("nonsense");
  style.image = QByteArray("not a picture");
  style.shadow = 0;
  auto white = BeautifyRenderer::render(solidImage(10, 10, Qt::red), style, 1.0, {10, 10});
  ASSERT_TRUE(white);
  EXPECT_EQ(white->pixel(2, 2), qRgb(255, 255, 255));

  style.background = QStringLiteral("#FFFFFF");
  style.shadow = 1;
  style.cornerRadius = 0;
  auto shadowed = BeautifyRenderer::render(solidImage(10, 10, Qt::red), style, 1.0, {10, 10});
  ASSERT_TRUE(shadowed);
  // The shadow falls below the image (rows further down), not above it.
  EXPECT_LT(qRed(shadowed->pixel(25, 31)), qRed(shadowed->pixel(25, 18)));

  BeautifyStyle walled = style.withWallpaper(BeautifyWallpaper::graphite);
  walled.shadow = 0;
  auto dark = BeautifyRenderer::render(solidImage(10, 10, Qt::red), walled, 1.0, {10, 10});
  ASSERT_TRUE(dark);
  EXPECT_LT(qGray(dark->pixel(2, 2)), 100);
}

TEST(BeautifyRenderer, CornerRadiusClipsToAPill) {
  BeautifyStyle style = styleWith(BeautifyRatio::auto_, 0);
  style.shadow = 0;
  style.cornerRadius = 200;
  style.background = QStringLiteral("#0000FF");
  auto round = BeautifyRenderer::render(solidImage(40, 40, Qt::red), style, 1.0, {40, 40});
  ASSERT_TRUE(round);
  EXPECT_EQ(round->pixel(1, 1), qRgb(0, 0, 255));
  EXPECT_EQ(round->pixel(20, 20), qRgb(255, 0, 0));
}

TEST(AutoBalance, EvensTheMarginsAroundContent) {
  QImage image = solidImage(200, 100, Qt::white);
  {
    QPainter painter(&image);
    painter.fillRect(QRect(20, 100 - 70, 40, 20), Qt::black);  // y-up 50...70
  }
  EXPECT_EQ(BeautifyRenderer::autoBalance(image, std::nullopt, {}, {200, 100}), QRectF(0, 30, 80, 60));
  EXPECT_EQ(BeautifyRenderer::autoBalance(image, std::nullopt, {QRectF(150, 10, 20, 20)}, {200, 100}),
            QRectF(9, 0, 171, 81));
  EXPECT_EQ(BeautifyRenderer::autoBalance(image, std::nullopt, {QRectF(500, 500, 5, 5)}, {200, 100}),
            QRectF(0, 30, 80, 60));
  EXPECT_FALSE(BeautifyRenderer::autoBalance(image, QRectF(0, 0, 7, 100), {}, {200, 100}));
  EXPECT_FALSE(BeautifyRenderer::autoBalance(solidImage(50, 50, Qt::gray), std::nullopt, {}, {50, 50}));
}

TEST(AutoBalance, ContentThresholdAndBusyBorders) {
  QImage faint = solidImage(100, 100, QColor(100, 100, 100));
  {
    QPainter painter(&faint);
    painter.fillRect(QRect(40, 40, 10, 10), QColor(124, 124, 124));
  }
  EXPECT_FALSE(BeautifyRenderer::autoBalance(faint, std::nullopt, {}, {100, 100}));
  {
    QPainter painter(&faint);
    painter.fillRect(QRect(40, 40, 10, 10), QColor(125, 100, 100));
  }
  EXPECT_TRUE(BeautifyRenderer::autoBalance(faint, std::nullopt, {}, {100, 100}));

  QImage stripes(100, 100, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) stripes.setPixel(x, y, ((x + y) / 3) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  EXPECT_FALSE(BeautifyRenderer::autoBalance(stripes, std::nullopt, {}, {100, 100}));
}

}  // namespace
}  // namespace pictavo
