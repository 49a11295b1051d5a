#include "recognition/recognition_pixels.h"

#include "recognition/recognition_wire.h"

#include <QColorSpace>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(RecognitionPixels, PacksKnownLayoutsAsTheyAreAndRedrawsTheRest) {
  const struct {
    QImage::Format format;
    std::uint32_t bitmapInfo;
    std::int64_t bitsPerPixel;
  } rows[] = {
      {QImage::Format_ARGB32_Premultiplied, 8194, 32}, {QImage::Format_RGB32, 8198, 32},
      {QImage::Format_Grayscale8, 0, 8},               {QImage::Format_RGBA64, 4099, 64},
      {QImage::Format_Indexed8, 1, 32},                {QImage::Format_RGBA32FPx4, 1, 32},
      {QImage::Format_Mono, 1, 32},
  };
  for (const auto& row : rows) {
    QImage image(7, 3, row.format);
    if (row.format == QImage::Format_Indexed8 || row.format == QImage::Format_Mono)
      image.setColorTable({qRgb(0, 0, 0), qRgb(200, 100, 50)});
    if (image.colorCount() > 0)
      image.fill(1);
    else
      image.fill(QColor(200, 100, 50));
    const auto packed = RecognitionPixelLayout::make(image);
    ASSERT_TRUE(packed) << row.format;
    EXPECT_EQ(packed->first.bitmapInfo, row.bitmapInfo) << row.format;
    EXPECT_EQ(packed->first.bitsPerPixel, row.bitsPerPixel) << row.format;
    const auto back = RecognitionPixelLayout::image(packed->first, RecognitionPixelLayout::bytes(packed->second));
    ASSERT_TRUE(back) << row.format;
    EXPECT_EQ(back->convertToFormat(QImage::Format_RGB32).pixel(6, 2), image.convertToFormat(QImage::Format_RGB32).pixel(6, 2))
        << row.format;
  }
  QImage unnamed(4, 4, QImage::Format_RGB32);
  unnamed.setColorSpace(QColorSpace(QColorSpace::Primaries::DciP3D65, 1.8f));
  EXPECT_EQ(RecognitionPixelLayout::make(unnamed)->first.bitmapInfo, 1u);
  EXPECT_FALSE(RecognitionPixelLayout::make(QImage()));
}

TEST(RecognitionPixels, RebuildingRejectsInconsistentLayouts) {
  const RecognitionPixels good{10, 4, 8, 32, 48, 8194, std::nullopt, std::nullopt};
  const QByteArray exact(48 * 3 + 40, '\x7f');
  EXPECT_TRUE(RecognitionPixelLayout::image(good, RecognitionWire::bytes(exact)));
  const struct {
    const char* name;
    RecognitionPixels pixels;
    qsizetype bytes;
  } rows[] = {
      {"one byte short", good, exact.size() - 1},
      {"negative row length", {10, 4, 8, 32, -48, 8194, {}, {}}, exact.size()},
      {"row shorter than a row of pixels", {10, 4, 8, 32, 39, 8194, {}, {}}, exact.size()},
      {"layout disagreeing with its bits", {10, 4, 8, 32, 48, 0, {}, {}}, exact.size()},
      {"bits per pixel of another layout", {10, 4, 8, 24, 48, 8194, {}, {}}, exact.size()},
      {"zero width", {0, 4, 8, 32, 48, 8194, {}, {}}, exact.size()},
      {"overflowing size", {INT64_MAX / 2, 3, 8, 32, INT64_MAX, 8194, {}, {}}, exact.size()},
  };
  for (const auto& row : rows)
    EXPECT_FALSE(RecognitionPixelLayout::image(row.pixels, RecognitionWire::bytes(exact.left(row.bytes)))) << row.name;
  // An unknown colour space name is read as sRGB.
  RecognitionPixels unknown = good;
  unknown.colorSpace = QStringLiteral("kCGColorSpaceNothing");
  EXPECT_EQ(RecognitionPixelLayout::image(unknown, RecognitionWire::bytes(exact))->colorSpace(), QColorSpace(QColorSpace::SRgb));
}

}  // namespace
}  // namespace pictavo
