#include "media/scene/video_pointer_shapes.h"

#include "capture/engine/recording/events/recording_events.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QString pngText(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QString::fromLatin1(bytes.toBase64());
}

RecordingEvents::CursorShape shape(int id, std::optional<RecordingEvents::CursorKind> kind, QString image = {}) {
  return {id, kind, {16, 16}, {4, 2}, std::move(image)};
}

TEST(VideoPointerShapes, ShortShapesAndRepeatsAreSkipped) {
  RecordingEvents events;
  events.cursorShapes = {shape(1, RecordingEvents::CursorKind::arrow), shape(2, RecordingEvents::CursorKind::iBeam)};
  events.cursorChanges = {{0.5, 1}, {1.0, 2}, {1.05, 1}, {2.0, 1}, {3.0, std::nullopt}, {3.5, std::nullopt}};
  const VideoPointerShapes shapes(events);
  // The iBeam lasted 50 ms, so the arrow never changed; one hide for the two.
  ASSERT_EQ(shapes.changes.size(), 2u);
  EXPECT_EQ(shapes.changes[0].time, 0);  // the first shape holds from the start
  EXPECT_EQ(shapes.changes[0].glyph.get(), VideoPointerGlyph::arrow());
  EXPECT_EQ(shapes.changes[1].time, 3.0);
  EXPECT_FALSE(shapes.changes[1].glyph);
  EXPECT_FALSE(shapes.glyph(3.2));
  EXPECT_TRUE(shapes.glyph(0.1));
}

TEST(VideoPointerShapes, RecordedPicturesWithinTheLimit) {
  RecordingEvents events;
  events.cursorShapes = {shape(1, std::nullopt, pngText({32, 32})), shape(2, std::nullopt, pngText({2048, 8})),
                         shape(3, std::nullopt, QStringLiteral("not base64 png"))};
  events.cursorChanges = {{0, 1}, {1, 2}, {2, 3}};
  const VideoPointerShapes shapes(events);
  ASSERT_EQ(shapes.changes.size(), 3u);
  const auto recorded = shapes.changes[0].glyph;
  EXPECT_EQ(recorded->image.width(), 32);
  EXPECT_DOUBLE_EQ(recorded->pixelsPerPoint, 2);
  EXPECT_EQ(recorded->hotSpot, QPointF(8, 4));
  // Too large to decode, or not a picture: the arrow.
  EXPECT_EQ(shapes.changes[1].glyph.get(), VideoPointerGlyph::arrow());
  EXPECT_EQ(shapes.changes[2].glyph.get(), VideoPointerGlyph::arrow());
}

TEST(VideoPointerGlyph, BuiltInKinds) {
  struct Row {
    const char* kind;
    QSize size;
    QPointF hot;
  };
  const Row rows[] = {{"arrow", {72, 96}, {6, 6}},           {"iBeam", {48, 88}, {24, 44}},
                      {"pointingHand", {76, 92}, {28, 6.4}}, {"resizeUp", {56, 96}, {28, 48}},
                      {"crosshair", {88, 88}, {44, 44}}};
  for (const Row& row : rows) {
    const auto* glyph = VideoPointerGlyph::builtIn(QLatin1String(row.kind));
    ASSERT_TRUE(glyph) << row.kind;
    EXPECT_EQ(glyph->image.size(), row.size) << row.kind;
    EXPECT_EQ(glyph->hotSpot, row.hot) << row.kind;
    EXPECT_GT(qAlpha(glyph->image.pixel(row.hot.toPoint())), 0) << row.kind;
  }
  EXPECT_FALSE(VideoPointerGlyph::builtIn(QStringLiteral("dragLink")));
}

TEST(VideoClickGlyph, ColourFallsBackToTheDefault) {
  const auto ring = VideoClickGlyph::make(QStringLiteral("  #00FF00 "));
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->size(), QSize(256, 256));
  EXPECT_EQ(qGreen(ring->pixel(128, 19)), 255);  // on the stroke
  const auto fallback = VideoClickGlyph::make(QStringLiteral("green"));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->pixel(128, 19), qRgb(0xFF, 0xCB, 0x30));
}

}  // namespace
}  // namespace pictavo
