#include "capture/store/capture_document.h"
#include "capture/store/capture_renderers.h"
#include "capture/store/document_test_support.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::documentWith;
using testsupport::pngHeaderOnly;

// A stand-in for the annotation and framing renderers: annotations become solid squares of 4 points at
// their start point; framing pads the content by 10 pixels of grey. Both note when they ran.
class StandInRenderers : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureRenderers::install(
        {[this](QPainter& painter, const QImage&, const std::vector<AnnotationItem>& items, const QUuid&, QSizeF) {
           calls.push_back("annotations");
           for (const AnnotationItem& item : items) painter.fillRect(QRectF(item.startPoint, QSizeF(4, 4)), Qt::blue);
         },
         [this](const QImage& content, const BeautifyStyle& style, double scale, QSizeF size)
             -> std::expected<QImage, CaptureError> {
           calls.push_back("framing");
           framedContent = content;
           framedScale = scale;
           framedSize = size;
           framedRadius = style.cornerRadius;
           QImage canvas(content.width() + 20, content.height() + 20, QImage::Format_ARGB32_Premultiplied);
           canvas.fill(Qt::gray);
           QPainter painter(&canvas);
           painter.drawImage(10, 10, content);
           return canvas;
         }});
  }
  void TearDown() override { CaptureRenderers::install({}); }

  std::vector<std::string> calls;
  QImage framedContent;
  double framedScale = 0;
  QSizeF framedSize;
  double framedRadius = -1;
};

BeautifyStyle framing(bool enabled) {
  BeautifyStyle style;
  style.enabled = enabled;
  style.padding = 0;
  style.cornerRadius = 12;
  return style;
}

TEST_F(StandInRenderers, PlainDocumentGeometry) {
  CaptureDocument document = documentWith({200, 100}, {100, 50});
  EXPECT_EQ(document.pixelScale(), 2);
  EXPECT_EQ(document.contentRect(), QRectF(0, 0, 100, 50));
  EXPECT_EQ(document.outputPixelSize(), QSize(200, 100));
  const QImage rendered = document.renderImage().value();
  EXPECT_EQ(rendered, document.annotatedImage().value());

  const struct {
    double scale;
    QSize size;
  } scales[] = {{0.5, {100, 50}}, {0.333, {67, 33}}, {2, {400, 200}}};
  for (const auto& row : scales) {
    document.outputScale = row.scale;
    EXPECT_EQ(document.outputPixelSize(), row.size) << row.scale;
    EXPECT_EQ(document.renderImage().value().size(), row.size) << row.scale;
  }
}

TEST_F(StandInRenderers, CropCutsTheAnnotatedPictureCountedFromTheTop) {
  CaptureDocument document = documentWith({200, 100}, {100, 50});
  document.crop = QRectF(10, 10, 50, 20);
  EXPECT_EQ(document.contentRect(), QRectF(10, 10, 50, 20));
  const QImage rendered = document.renderImage().value();
  ASSERT_EQ(rendered.size(), QSize(100, 40));
  // The cut starts at x 20, y 40 of the base picture, whose pixels name their own place.
  EXPECT_EQ(qRed(rendered.pixel(0, 0)), 20);
  EXPECT_EQ(qGreen(rendered.pixel(0, 0)), 40);
  EXPECT_EQ(qRed(rendered.pixel(99, 39)), 119);
  EXPECT_EQ(qGreen(rendered.pixel(99, 39)), 79);
}

TEST_F(StandInRenderers, AnnotationsAreDrawnYUpBeforeTheCutAndTheFraming) {
  CaptureDocument document = documentWith({200, 100}, {100, 50});
  document.annotations = {AnnotationItem(AnnotationTool::rectangle, RgbaColor{0, 0, 1, 1}, StrokeSize::small,
                                         {0, 0}, {4, 4})};
  const QImage annotated = document.annotatedImage().value();
  // (0, 0) in points is the bottom-left corner: the square covers the last 8 rows.
  EXPECT_EQ(annotated.pixel(1, 99), qRgb(0, 0, 255));
  EXPECT_EQ(annotated.pixel(1, 92), qRgb(0, 0, 255));
  EXPECT_NE(annotated.pixel(1, 91), qRgb(0, 0, 255));
  EXPECT_NE(annotated.pixel(1, 0), qRgb(0, 0, 255));

  // The square reaches 2 points into the crop: it is cut with the picture, then framed.
  document.crop = QRectF(2, 2, 40, 20);
  document.beautify = framing(true);
  calls.clear();
  const QImage rendered = document.renderImage().value();
  EXPECT_EQ(calls, (std::vector<std::string>{"annotations", "framing"}));
  EXPECT_EQ(framedContent.size(), QSize(80, 40));
  EXPECT_EQ(framedContent.pixel(0, 39), qRgb(0, 0, 255));
  EXPECT_NE(framedContent.pixel(5, 39), qRgb(0, 0, 255));
  EXPECT_EQ(framedSize, QSizeF(40, 20));
  EXPECT_EQ(framedScale, 2);
  EXPECT_EQ(rendered.size(), QSize(100, 60));

  // The output scale comes last, over the framed canvas.
  document.outputScale = 0.5;
  EXPECT_EQ(document.renderImage().value().size(), document.outputPixelSize());
}

TEST_F(StandInRenderers, WindowShadowRules) {
  CaptureDocument document = documentWith({200, 100}, {100, 50});
  document.windowShadow = WindowShadow{QRectF(10, 5, 80, 40), 30, true};
  EXPECT_FALSE(document.stripsWindowShadow());
  EXPECT_EQ(document.contentRect(), QRectF(0, 0, 100, 50));

  document.windowShadow->shown = false;
  EXPECT_EQ(document.contentRect(), QRectF(10, 5, 80, 40));
  ASSERT_TRUE(document.windowRect());
  EXPECT_EQ(document.windowRect()->radius, 20);  // half the shorter side
  const QImage clipped = document.renderImage().value();
  ASSERT_EQ(clipped.size(), QSize(160, 80));
  EXPECT_EQ(qAlpha(clipped.pixel(0, 0)), 0);     // rounded corner
  EXPECT_EQ(qAlpha(clipped.pixel(80, 40)), 255);  // inside untouched
  EXPECT_EQ(qRed(clipped.pixel(80, 40)), 100);
  EXPECT_EQ(qGreen(clipped.pixel(80, 40)), 50);

  document.crop = QRectF(0, 44, 100, 10);  // overlaps the window by 1 point: ignored
  EXPECT_EQ(document.contentRect(), QRectF(10, 5, 80, 40));
  document.crop.reset();

  document.windowShadow->shown = true;
  document.beautify = framing(true);
  EXPECT_TRUE(document.stripsWindowShadow());
  EXPECT_EQ(document.effectiveBeautify()->cornerRadius, 20);
  document.windowShadow = WindowShadow{QRectF(0, 0, 100, 50), 190, true};
  document.logicalSize = {100, 50};
  EXPECT_EQ(document.effectiveBeautify()->cornerRadius, 25);
  document.beautify->cornerRadius = 250;
  EXPECT_EQ(document.effectiveBeautify()->cornerRadius, 200);

  document.beautify = framing(false);  // present but off: changes nothing
  EXPECT_FALSE(document.stripsWindowShadow());
  EXPECT_FALSE(document.effectiveBeautify());
  EXPECT_EQ(document.contentSize(), QSizeF(100, 50));
}

TEST(CaptureRenderingTest, TheAnnotationModelDrawsAndFrames) {
  CaptureRenderers::install({});
  CaptureDocument document = documentWith({200, 100}, {100, 50});
  AnnotationItem box(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::large, {10, 10}, {90, 40});
  box.fill = FillStyle::solid;
  document.annotations = {box};
  const QImage annotated = document.annotatedImage().value();
  // The middle of the filled box (50, 25 in points) is red; a corner outside it keeps the picture.
  EXPECT_GT(qRed(annotated.pixel(100, 50)), 200);
  EXPECT_LT(qGreen(annotated.pixel(100, 50)), 60);
  EXPECT_EQ(annotated.pixel(1, 1), document.decodeBaseImage()->pixel(1, 1));

  BeautifyStyle style;
  style.padding = 10;
  document.beautify = style;
  const QImage framed = document.renderImage().value();
  EXPECT_EQ(framed.size(), document.outputPixelSize());
  EXPECT_EQ(document.outputPixelSize(), QSize(240, 140));
}

TEST_F(StandInRenderers, OutputPixelCountAndBrokenPictures) {
  CaptureDocument document = documentWith({4, 4}, {2, 2});
  document.basePNG = pngHeaderOnly(4000, 3000);
  document.logicalSize = {4000, 3000};
  document.outputScale = 0.05;
  EXPECT_EQ(document.outputPixelSize(), QSize(200, 150));
  EXPECT_EQ(document.outputPixelCount(), 12'000'000);
  EXPECT_EQ(document.renderImage().error(), CaptureError::imageUnavailable());  // the header alone cannot render

  document.basePNG = QByteArray("garbage");
  EXPECT_EQ(document.basePixelSize(), QSize(0, 0));
  EXPECT_EQ(document.pixelScale(), 1);
}

TEST_F(StandInRenderers, TurnsAndResizesCarryTheGeometry) {
  CaptureDocument document = documentWith({200, 100}, {100, 50});
  document.crop = QRectF(10, 20, 30, 5);
  document.windowShadow = WindowShadow{QRectF(5, 5, 60, 30), 40, false};
  const CaptureDocument start = document;

  QImage picture = document.decodeBaseImage().value();
  for (ImageTurn turn : {ImageTurn::left, ImageTurn::left, ImageTurn::right, ImageTurn::right}) {
    auto prepared = CaptureDocument::turnImage(picture, turn).value();
    document.turned(turn, prepared.first, prepared.second);
    picture = prepared.first;
    EXPECT_TRUE(document.validate()) << int(turn);
  }
  EXPECT_EQ(document.logicalSize, start.logicalSize);
  EXPECT_EQ(document.crop, start.crop);
  EXPECT_EQ(document.windowShadow, start.windowShadow);
  const QImage original = start.decodeBaseImage().value();
  ASSERT_EQ(picture.size(), original.size());
  for (int y = 0; y < picture.height(); y += 7)
    for (int x = 0; x < picture.width(); x += 7) ASSERT_EQ(picture.pixel(x, y), original.pixel(x, y)) << x << "," << y;

  auto half = CaptureDocument::resizeImage(picture, QSizeF(100, 50)).value();
  document.resized(half.first, half.second, QSizeF(200, 100));
  EXPECT_EQ(document.pixelScale(), start.pixelScale());
  EXPECT_EQ(document.windowShadow->radius, 20);
  EXPECT_EQ(document.crop, QRectF(5, 10, 15, 2.5));
  EXPECT_FALSE(CaptureDocument::resizeImage(picture, QSizeF(1, 50)));
  EXPECT_FALSE(CaptureDocument::resizeImage(picture, QSizeF(NAN, 50)));
}

TEST_F(StandInRenderers, CropEditKeepsPixelsAndMovesTheGeometry) {
  CaptureDocument document = documentWith({200, 100}, {100, 50});
  document.windowShadow = WindowShadow{QRectF(20, 10, 40, 20), 4, true};
  const QImage picture = document.decodeBaseImage().value();
  const QRectF rect(10, 5, 50, 30);
  auto prepared = CaptureDocument::cropImage(picture, 100, rect).value();
  ASSERT_EQ(prepared.first.size(), QSize(100, 60));
  // Top-left of the cut: x 20, and y 100 - (5 + 30) × 2 = 30 from the top.
  EXPECT_EQ(qRed(prepared.first.pixel(0, 0)), 20);
  EXPECT_EQ(qGreen(prepared.first.pixel(0, 0)), 30);
  document.cropped(prepared.first, prepared.second, rect);
  EXPECT_EQ(document.logicalSize, QSizeF(50, 30));
  EXPECT_EQ(document.windowShadow->window, QRectF(10, 5, 40, 20));
  EXPECT_TRUE(document.validate());
  EXPECT_FALSE(CaptureDocument::cropImage(picture, 100, QRectF(0, 0, 0.5, 10)));
}

TEST_F(StandInRenderers, SixteenBitPicturesStayDeepThroughPixelExactEdits) {
  QImage deep(30, 20, QImage::Format_RGBA64);
  deep.fill(QColor::fromRgba64(1000, 20000, 65000, 65535));
  auto turned = CaptureDocument::turnImage(deep, ImageTurn::right).value();
  EXPECT_EQ(turned.first.size(), QSize(20, 30));
  EXPECT_GT(turned.first.depth(), 32);
  auto cut = CaptureDocument::cropImage(deep, 30, QRectF(0, 0, 10, 10)).value();
  EXPECT_GT(cut.first.depth(), 32);
  const QImage back = QImage::fromData(cut.second, "PNG");
  EXPECT_EQ(back.pixelColor(0, 0).rgba64().green(), 20000);  // 16-bit PNG round trip
}

}  // namespace
}  // namespace pictavo
