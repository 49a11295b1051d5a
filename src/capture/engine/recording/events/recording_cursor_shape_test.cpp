#include "capture/engine/recording/events/recording_cursor_shape.h"

#include "capture/engine/recording/events/recording_cursor_theme.h"

#include <QColorSpace>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <vector>

namespace pictavo {
namespace {

using Cursor = RecordingCursorShape::Cursor;
using Kind = RecordingEvents::CursorKind;

// A pointer-like triangle, `w` x `h` points drawn at `scale` pixels per point.
Cursor triangleCursor(double w = 12, double h = 20, double scale = 1, QPointF hotspot = {1, 1}) {
  QImage image(int(std::round(w * scale)), int(std::round(h * scale)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.moveTo(0, 0);
  path.lineTo(image.width(), image.height() * 0.75);
  path.lineTo(0, image.height());
  path.closeSubpath();
  p.fillPath(path, Qt::black);
  p.end();
  return Cursor{.image = image, .scale = scale, .hotspot = hotspot, .name = {}};
}

Cursor blankCursor(int w, int h, double scale = 1) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return Cursor{.image = image, .scale = scale, .hotspot = {}, .name = {}};
}

TEST(RecordingCursorShapeBitmap, RefusesSidesOutsideOneTo1024) {
  const QImage source = blankCursor(4, 4).image;
  const struct {
    int width, height;
    bool drawn;
  } cases[] = {{0, 16, false}, {16, 0, false}, {-1, 5, false}, {1025, 10, false}, {10, 1025, false},
               {1, 1, true},   {1024, 1024, true}, {16, 16, true}, {7, 3, true}};
  for (const auto& c : cases) {
    const auto bitmap = RecordingCursorShape::bitmap(source, c.width, c.height);
    ASSERT_EQ(bitmap.has_value(), c.drawn) << c.width << "x" << c.height;
    if (!bitmap) continue;
    EXPECT_EQ(bitmap->size(), QSize(c.width, c.height));
    EXPECT_EQ(bitmap->format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(bitmap->bytesPerLine(), 4 * c.width);
    EXPECT_EQ(bitmap->colorSpace(), QColorSpace(QColorSpace::SRgb));
  }
}

TEST(RecordingCursorShapeBitmap, CopiesPixelsScaledToFillWithAlphaKept) {
  // Left pixel: half-transparent red; right: opaque blue. Copied, not blended over anything.
  QImage source(2, 1, QImage::Format_ARGB32_Premultiplied);
  source.setPixel(0, 0, qRgba(128, 0, 0, 128));
  source.setPixel(1, 0, qRgba(0, 0, 255, 255));
  const auto bitmap = RecordingCursorShape::bitmap(source, 2, 1);
  ASSERT_TRUE(bitmap);
  const uchar* bytes = bitmap->constBits();
  EXPECT_EQ(std::vector<int>(bytes, bytes + 8), (std::vector<int>{128, 0, 0, 128, 0, 0, 255, 255}));

  const auto scaled = RecordingCursorShape::bitmap(source, 20, 10);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->pixelColor(2, 5).red(), 255);   // unpremultiplied read-back of the red half
  EXPECT_EQ(scaled->pixelColor(2, 5).alpha(), 128);
  EXPECT_EQ(scaled->pixelColor(17, 5), QColor(0, 0, 255));
}

TEST(RecordingCursorShapeFingerprint, EqualImagesMatchAndAnyDifferenceTellsApart) {
  const Cursor base = triangleCursor();
  const auto print = RecordingCursorShape::fingerprintOf(base);
  ASSERT_TRUE(print);
  EXPECT_EQ(RecordingCursorShape::fingerprintOf(triangleCursor()), print);  // a separate, equal image

  Cursor negativeZero = triangleCursor(12, 20, 1, {0, 0});
  Cursor positiveZero = negativeZero;
  negativeZero.hotspot = QPointF(-0.0, -0.0);
  EXPECT_EQ(RecordingCursorShape::fingerprintOf(negativeZero), RecordingCursorShape::fingerprintOf(positiveZero));

  Cursor named = base;
  named.name = QStringLiteral("left_ptr");
  EXPECT_EQ(RecordingCursorShape::fingerprintOf(named), print);  // the image, not the name

  Cursor moved = base;
  moved.hotspot = QPointF(2, 1);
  Cursor painted = base;
  painted.image.setPixel(11, 0, qRgba(255, 255, 255, 255));
  const Cursor larger = triangleCursor(12, 21);
  for (const Cursor& other : {moved, painted, larger}) {
    const auto otherPrint = RecordingCursorShape::fingerprintOf(other);
    ASSERT_TRUE(otherPrint);
    EXPECT_NE(*otherPrint, *print);
  }
}

TEST(RecordingCursorShapeFingerprint, NoneWithoutAnImageOrBeyond1024Points) {
  EXPECT_FALSE(RecordingCursorShape::fingerprintOf(Cursor{}));
  EXPECT_FALSE(RecordingCursorShape::fingerprintOf(blankCursor(1100, 10)));
  // The same pixels at two pixels a point are 550 points wide.
  EXPECT_TRUE(RecordingCursorShape::fingerprintOf(blankCursor(1100, 10, 2)));
}

TEST(RecordingCursorShapeKind, CursorNamesOfThemes) {
  const struct {
    const char* name;
    std::optional<Kind> kind;
  } cases[] = {
      {"left_ptr", Kind::arrow},
      {"default", Kind::arrow},
      {"xterm", Kind::iBeam},
      {"text", Kind::iBeam},
      {"vertical-text", Kind::iBeamVertical},
      {"pointer", Kind::pointingHand},
      {"hand2", Kind::pointingHand},
      {"9d800788f1b08800ae810202380a0822", Kind::pointingHand},
      {"grab", Kind::openHand},
      {"grabbing", Kind::closedHand},
      {"crosshair", Kind::crosshair},
      {"not-allowed", Kind::operationNotAllowed},
      {"copy", Kind::dragCopy},
      {"alias", Kind::dragLink},
      {"context-menu", Kind::contextualMenu},
      {"w-resize", Kind::resizeLeft},
      {"e-resize", Kind::resizeRight},
      {"ew-resize", Kind::resizeLeftRight},
      {"sb_h_double_arrow", Kind::resizeLeftRight},
      {"n-resize", Kind::resizeUp},
      {"s-resize", Kind::resizeDown},
      {"ns-resize", Kind::resizeUpDown},
      {"watch", std::nullopt},
      {"Left_ptr", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordingCursorShape::kindNamed(QString::fromLatin1(c.name)), c.kind) << c.name;
  }
}

TEST(RecordingCursorShapeKind, MatchesStandardsByAspectHotSpotAndThumbnail) {
  const Cursor arrow = triangleCursor();
  const auto entry = RecordingCursorShape::standard(Kind::arrow, arrow);
  ASSERT_TRUE(entry);
  EXPECT_DOUBLE_EQ(entry->aspect, 0.6);
  EXPECT_EQ(entry->hotspot, QPointF(1.0 / 12, 1.0 / 20));
  EXPECT_EQ(entry->thumbnail.size(), 1024);
  const std::vector<RecordingCursorShape::Standard> table{*entry};

  QImage square(12, 20, QImage::Format_ARGB32_Premultiplied);
  square.fill(Qt::black);
  Cursor named = triangleCursor();
  named.name = QStringLiteral("xterm");
  const struct {
    const char* what;
    Cursor cursor;
    std::optional<Kind> kind;
  } cases[] = {
      {"same image", triangleCursor(), Kind::arrow},
      {"same image at two pixels a point", triangleCursor(12, 20, 2), Kind::arrow},
      {"aspect 4 % off", triangleCursor(12.5, 20, 2), Kind::arrow},
      {"aspect 17 % off", triangleCursor(14, 20), std::nullopt},
      {"hot spot 0.06 of the width away", triangleCursor(12, 20, 1, {1.72, 1}), Kind::arrow},
      {"hot spot 0.1 of the width away", triangleCursor(12, 20, 1, {2.2, 1}), std::nullopt},
      {"different picture", Cursor{.image = square, .scale = 1, .hotspot = {1, 1}, .name = {}}, std::nullopt},
      {"a known name wins over the picture", named, Kind::iBeam},
      {"empty", Cursor{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordingCursorShape::kindOf(c.cursor, table), c.kind) << c.what;
}

TEST(RecordingCursorShapeKind, DifferenceLimitAndTies) {
  // 16 x 16 images draw into the thumbnail unchanged: each opaque white pixel over a clear one adds
  // 4 x 255 to the byte difference, 1/256 of the mean.
  const Cursor clear = blankCursor(16, 16);
  auto withWhitePixels = [&](int count) {
    Cursor c = clear;
    c.image = clear.image.copy();
    for (int i = 0; i < count; ++i) c.image.setPixel(i % 16, i / 16, qRgba(255, 255, 255, 255));
    return c;
  };
  const std::vector<RecordingCursorShape::Standard> table{*RecordingCursorShape::standard(Kind::crosshair, clear)};
  EXPECT_EQ(RecordingCursorShape::kindOf(withWhitePixels(15), table), Kind::crosshair);  // 0.0586
  EXPECT_EQ(RecordingCursorShape::kindOf(withWhitePixels(16), table), std::nullopt);     // 0.0625

  // Of equal differences the earlier kind wins; a strictly smaller one replaces it.
  const auto near = *RecordingCursorShape::standard(Kind::iBeam, withWhitePixels(2));
  const auto exact = *RecordingCursorShape::standard(Kind::arrow, clear);
  const auto exactToo = *RecordingCursorShape::standard(Kind::resizeUp, clear);
  EXPECT_EQ(RecordingCursorShape::kindOf(clear, std::vector{exact, exactToo}), Kind::arrow);
  EXPECT_EQ(RecordingCursorShape::kindOf(clear, std::vector{exactToo, exact}), Kind::resizeUp);
  EXPECT_EQ(RecordingCursorShape::kindOf(clear, std::vector{near, exactToo}), Kind::resizeUp);
}

TEST(RecordingCursorShapeCapture, RendersAtTheImagesPixelsPerPointBetweenTwoAndFour) {
  const struct {
    double scale;
    int pixels;
  } cases[] = {{1, 64}, {2, 64}, {3, 96}, {5, 128}};
  for (const auto& c : cases) {
    const Cursor cursor = triangleCursor(32, 32, c.scale, {3, 4});
    const auto shape = RecordingCursorShape::capture(cursor);
    ASSERT_TRUE(shape) << c.scale;
    EXPECT_EQ(shape->size, QSizeF(32, 32));
    EXPECT_EQ(shape->hotspot, QPointF(3, 4));
    EXPECT_EQ(shape->fingerprint, RecordingCursorShape::fingerprintOf(cursor));
    const QImage png = QImage::fromData(shape->png, "PNG");
    EXPECT_EQ(png.size(), QSize(c.pixels, c.pixels)) << c.scale;
    // The tip of the triangle stays opaque black; the opposite corner stays clear.
    EXPECT_EQ(png.pixelColor(1, c.pixels / 2), QColor(Qt::black)) << c.scale;
    EXPECT_EQ(png.pixelColor(c.pixels - 1, 0).alpha(), 0) << c.scale;
  }
}

TEST(RecordingCursorShapeCapture, NoneWhenTheRenderingWouldPass1024Pixels) {
  const Cursor wide = blankCursor(600, 10);  // 1200 pixels at two a point
  EXPECT_TRUE(RecordingCursorShape::fingerprintOf(wide));
  EXPECT_FALSE(RecordingCursorShape::capture(wide));
  EXPECT_TRUE(RecordingCursorShape::capture(blankCursor(512, 10)));
}

// The theme's own pictures, unnamed, are recognised as their kinds.
TEST(RecordingCursorShapeTheme, ThemePicturesAreTheirKinds) {
  if (!RecordingCursorShape::systemCursor(Kind::arrow)) GTEST_SKIP() << "no cursor theme installed";
  const auto& standards = RecordingCursorShape::standards();
  EXPECT_GE(standards.size(), 10u);
  for (const auto& entry : standards) {
    Cursor cursor = *RecordingCursorShape::systemCursor(entry.kind);
    EXPECT_FALSE(cursor.name.isEmpty());
    cursor.name.clear();
    EXPECT_EQ(RecordingCursorShape::kindOf(cursor), entry.kind) << rawValue(entry.kind).toStdString();
  }
  const auto arrow = RecordingCursorShape::capture(*RecordingCursorShape::systemCursor(Kind::arrow));
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->kind, Kind::arrow);
}

TEST(RecordingCursorShapeTheme, ThemeNamesNeverWalkPaths) {
  EXPECT_FALSE(RecordingCursorTheme::load(QStringLiteral("../cursors/left_ptr"), QString(), 24));
  EXPECT_FALSE(RecordingCursorTheme::load(QString(), QString(), 24));
}

}  // namespace
}  // namespace pictavo
