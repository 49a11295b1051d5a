#include "capture/session/model/selection_cut.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A 1440 × 900 point screen grabbed at 2 pixels per point.
SelectionCut::Source retinaScreen() {
  SelectionCut::Source source;
  source.screenImage = QImage(2880, 1800, QImage::Format_RGB32);
  source.screenImage.fill(Qt::white);
  source.bounds = QSizeF(1440, 900);
  source.detectedWindows = {DetectedWindow{0, QStringLiteral("Desktop"), {}, QRectF(0, 0, 1440, 900)},
                            DetectedWindow{7, QStringLiteral("Editor"), QStringLiteral("notes.txt"),
                                           QRectF(100, 100, 600, 400)}};
  return source;
}

AnnotationItem box(QPointF start, QPointF end) {
  return AnnotationItem(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::small, start, end);
}

TEST(SelectionCutTest, PixelCropsWithTheirHundredthOfAPixel) {
  const auto source = retinaScreen();
  struct Row {
    const char* what;
    QRectF rect;
    std::optional<QRect> pixels;
    std::optional<QRectF> points;
  };
  const Row rows[] = {
      {"partly covered pixels are taken whole", {10.2, 100, 100.3, 50}, QRect(20, 1500, 201, 100),
       QRectF(10, 100, 100.5, 50)},
      {"an edge a hundredth of a pixel past a boundary", {100, 100, 10.0025, 50}, QRect(200, 1500, 20, 100),
       QRectF(100, 100, 10, 50)},
      {"cut by the image", {-10, -10, 30, 30}, QRect(0, 1760, 40, 40), QRectF(0, 0, 20, 20)},
      {"1.5 points wide", {10, 10, 1.5, 50}, std::nullopt, std::nullopt},
      {"outside the image", {2000, 10, 50, 50}, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    const auto crop = SelectionCut::pixelCrop(source.screenImage, source.bounds, row.rect);
    ASSERT_EQ(crop.has_value(), row.pixels.has_value()) << row.what;
    if (!crop) continue;
    EXPECT_EQ(crop->pixels, *row.pixels) << row.what;
    EXPECT_EQ(crop->points, *row.points) << row.what;
  }
}

TEST(SelectionCutTest, KindTitleAndSource) {
  const auto source = retinaScreen();
  const DetectedWindow editor = source.detectedWindows[1];
  const DetectedWindow filling{9, QStringLiteral("Player"), QStringLiteral("Film"), QRectF(0, 0, 1440, 900)};
  struct Row {
    const char* what;
    std::optional<DetectedWindow> window;
    QRectF rect;
    CaptureKind kind;
    const char* title;
    std::optional<QString> sourceApp;
    std::optional<std::uint32_t> windowID;
  };
  const Row rows[] = {
      {"the whole screen", std::nullopt, {0, 0, 1440, 900}, CaptureKind::fullscreen, "Full Screen", std::nullopt,
       std::nullopt},
      {"an area over a window", std::nullopt, {200, 200, 100, 100}, CaptureKind::area, "Screenshot",
       QStringLiteral("Editor"), std::nullopt},
      {"no numbered window under the centre", std::nullopt, {1000, 700, 100, 100}, CaptureKind::area,
       "Screenshot", std::nullopt, std::nullopt},
      {"a window", editor, {100, 100, 600, 400}, CaptureKind::window, "notes.txt", QStringLiteral("Editor"), 7u},
      {"a window made a point narrower", editor, {100, 100, 599, 400}, CaptureKind::window, "notes.txt",
       QStringLiteral("Editor"), std::nullopt},
      {"a window filling the screen", filling, {0, 0, 1440, 900}, CaptureKind::window, "Film",
       QStringLiteral("Player"), 9u},
  };
  for (const auto& row : rows) {
    const auto selection = SelectionCut::selection(source, row.window, {}, row.rect);
    ASSERT_TRUE(selection) << row.what;
    EXPECT_EQ(selection->kind, row.kind) << row.what;
    EXPECT_EQ(selection->title, QString::fromUtf8(row.title)) << row.what;
    EXPECT_EQ(selection->sourceApp, row.sourceApp) << row.what;
    EXPECT_EQ(selection->windowID, row.windowID) << row.what;
    EXPECT_FALSE(selection->skipsAutoBeautify);
  }
}

TEST(SelectionCutTest, MovesAnnotationsAndThePointerIntoTheCut) {
  auto source = retinaScreen();
  source.screenImage.setPixelColor(200, 1500, Qt::blue);  // the cut's top-left pixel
  source.cursorSnapshot = CursorSnapshot{QImage(16, 16, QImage::Format_ARGB32), QRectF(120, 80, 16, 16)};
  const std::vector annotations{box({110, 60}, {130, 70})};
  const auto withoutCursor = SelectionCut::selection(source, std::nullopt, annotations, {100, 50, 200, 100});
  ASSERT_TRUE(withoutCursor);
  EXPECT_FALSE(withoutCursor->cursor);  // the pointer is off in the settings
  EXPECT_EQ(withoutCursor->annotations[0].startPoint, QPointF(10, 10));
  EXPECT_EQ(withoutCursor->annotations[0].endPoint, QPointF(30, 20));
  EXPECT_EQ(withoutCursor->image.size(), QSize(400, 200));
  EXPECT_EQ(withoutCursor->image.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(withoutCursor->logicalSize, QSizeF(200, 100));

  source.showsCursor = true;
  const auto withCursor = SelectionCut::selection(source, std::nullopt, {}, {100, 50, 200, 100});
  ASSERT_TRUE(withCursor && withCursor->cursor);
  EXPECT_EQ(withCursor->cursor->frame, QRectF(20, 30, 16, 16));
  const auto elsewhere = SelectionCut::selection(source, std::nullopt, {}, {500, 500, 200, 100});
  ASSERT_TRUE(elsewhere);
  EXPECT_FALSE(elsewhere->cursor);

  EXPECT_EQ(SelectionCut::selection(source, std::nullopt, {}, {10, 10, 1.5, 50}).error(),
            CaptureError::imageUnavailable());
  source.screenImage = QImage();
  EXPECT_FALSE(SelectionCut::selection(source, std::nullopt, {}, {10, 10, 100, 50}));
}

TEST(SelectionCutTest, CompositesThePointerFromTheBottomLeft) {
  QImage image(200, 100, QImage::Format_RGB32);  // 100 × 50 points at 2 pixels per point
  image.fill(Qt::white);
  QImage pointer(4, 4, QImage::Format_ARGB32);
  pointer.fill(Qt::black);
  const auto result = compositeCursor(image, CursorSnapshot{pointer, QRectF(10, 5, 4, 4)}, QRectF(0, 0, 100, 50));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->size(), image.size());
  // The frame (10, 5, 4, 4) in points covers pixel columns 20…27 and rows 82…89 counted from the top.
  EXPECT_EQ(result->pixelColor(21, 88), QColor(Qt::black));
  EXPECT_EQ(result->pixelColor(21, 78), QColor(Qt::white));
  EXPECT_EQ(result->pixelColor(30, 88), QColor(Qt::white));
  EXPECT_FALSE(compositeCursor(QImage(), CursorSnapshot{pointer, QRectF(0, 0, 4, 4)}, QRectF(0, 0, 10, 10)));
}

}  // namespace
}  // namespace pictavo
