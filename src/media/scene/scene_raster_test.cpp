#include "media/scene/scene_raster.h"

#include "media/scene/video_scene_test_support.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

using scenetest::detailedFrame;

TEST(SceneRaster, LanczosUpscaleMatchesFFmpeg) {
  QTemporaryDir folder;
  const QString in = folder.filePath(QStringLiteral("in.png")), out = folder.filePath(QStringLiteral("out.png"));
  const QImage frame = detailedFrame();
  ASSERT_TRUE(frame.convertToFormat(QImage::Format_RGB888).save(in));
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), in,
                QStringLiteral("-vf"), QStringLiteral("scale=400:225:flags=lanczos+accurate_rnd+full_chroma_int"),
                QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), out});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000));
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
  const QImage theirs(out);
  ASSERT_EQ(theirs.size(), QSize(400, 225));
  const QImage ours = SceneRaster::lanczosScaled(frame, {400, 225});
  EXPECT_GT(scenetest::psnr(ours, theirs), 40);
}

TEST(SceneRaster, ExtendedEdgesLeaveNoSeam) {
  const QImage card = scenetest::solid({10, 10}, Qt::red);
  QImage out = scenetest::solid({40, 40}, Qt::black);
  // Placed at a fractional offset: the picture's edge pixels fill the whole clip.
  SceneRaster::draw(out, card,
                    {QTransform::fromScale(3.3, 3.3) * QTransform::fromTranslate(3.4, 3.4),
                     SceneRaster::Edges::extended, SceneRaster::Filter::lanczos, 1},
                    QRect(3, 3, 34, 34));
  EXPECT_EQ(out.pixel(3, 3), qRgb(255, 0, 0));
  EXPECT_EQ(out.pixel(36, 36), qRgb(255, 0, 0));
  EXPECT_EQ(out.pixel(2, 2), qRgb(0, 0, 0));
}

// A picture drawn a band of rows at a time (each band a picture of its own that starts at a later row) has the
// pixels of the whole drawn at once, for every kind of drawing the scene uses.
TEST(SceneRaster, BandsOfRowsGiveThePixelsOfTheWhole) {
  using SceneRaster::Blend, SceneRaster::Edges, SceneRaster::Filter, SceneRaster::Precision;
  struct Row {
    const char* name;
    double scale;
    Filter filter;
    Edges edges;
    Blend blend;
    Precision precision;
    double opacity;
  };
  const Row rows[] = {
      {"shrunk, two passes", 0.83, Filter::smoothDownsampling, Edges::extended, Blend::replace, Precision::fast, 1},
      {"magnified, Lanczos", 1.53, Filter::lanczos, Edges::extended, Blend::replace, Precision::fast, 1},
      {"magnified, bilinear", 1.37, Filter::bilinear, Edges::extended, Blend::replace, Precision::fast, 1},
      {"shrunk, exact", 0.83, Filter::smoothDownsampling, Edges::extended, Blend::replace, Precision::exact, 1},
      {"a glyph over", 0.71, Filter::smoothDownsampling, Edges::transparent, Blend::over, Precision::exact, 0.8},
  };
  const QImage source = detailedFrame();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QTransform transform = QTransform::fromScale(row.scale * 1.9, row.scale * 1.9) *
                                 QTransform::fromTranslate(-13.37, -7.61);
    const SceneRaster::Placement whole{transform, row.edges, row.filter, row.opacity, row.blend, row.precision};
    const QRect clip(5, 3, 230, 140);
    QImage expected = scenetest::solid({240, 150}, Qt::darkCyan);
    SceneRaster::draw(expected, source, whole, clip);
    QImage banded = scenetest::solid({240, 150}, Qt::darkCyan);
    for (int top = 0; top < banded.height(); top += 17) {
      QImage band = scenetest::solid({240, std::min(17, banded.height() - top)}, Qt::darkCyan);
      SceneRaster::Placement placement = whole;
      placement.firstRow = top;
      SceneRaster::draw(band, source, placement, clip.translated(0, -top));
      for (int y = 0; y < band.height(); ++y)
        std::copy_n(band.constScanLine(y), band.bytesPerLine(), banded.scanLine(top + y));
    }
    EXPECT_TRUE(banded == expected);
  }
}

// The fast convolution takes a row's columns a few at a time from the clip's first: a clip that starts one to three
// columns further left gives the same columns the same pixels, for every count of taps across. The scales and moves
// are whole in 1/64 of a pixel, so that each column samples where it does in the first clip; the columns compared
// are those the pass down takes eight at a time in every clip.
TEST(SceneRaster, ColumnsKeepTheirPixelsWhereverTheClipStarts) {
  using SceneRaster::Filter;
  struct Row {
    const char* name;
    double scale;
    Filter filter;
  };
  const Row rows[] = {
      {"shrunk to 0.8, four taps", 0.8, Filter::smoothDownsampling},
      {"shrunk to 0.4, five taps", 0.4, Filter::smoothDownsampling},
      {"shrunk to 0.32, six taps", 0.32, Filter::smoothDownsampling},
      {"shrunk to 0.2, seven taps", 0.2, Filter::smoothDownsampling},
      {"magnified 1.6, Lanczos, six taps", 1.6, Filter::lanczos},
  };
  const QImage source = detailedFrame().scaled(1280, 360);
  const QRect clip(4, 2, 240, 40), compared(4, 2, 232, 40);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SceneRaster::Placement placement{
        QTransform::fromScale(row.scale, row.scale) * QTransform::fromTranslate(-13.375, -7.5),
        SceneRaster::Edges::extended, row.filter, 1, SceneRaster::Blend::replace, SceneRaster::Precision::fast};
    QImage first = scenetest::solid({250, 50}, Qt::darkCyan);
    SceneRaster::draw(first, source, placement, clip);
    for (int shift = 1; shift < 4; ++shift) {
      QImage shifted = scenetest::solid({250, 50}, Qt::darkCyan);
      SceneRaster::draw(shifted, source, placement, clip.adjusted(-shift, 0, 0, 0));
      EXPECT_TRUE(shifted.copy(compared) == first.copy(compared)) << shift;
    }
  }
}

TEST(SceneRaster, ShrinkingAveragesEverySourcePixel) {
  // One-pixel stripes shrunk eight times become an even grey, not a sampled stripe.
  QImage stripes(64, 8, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 8; ++y) stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  QImage out = scenetest::solid({8, 1}, Qt::black);
  SceneRaster::draw(out, stripes,
                    {QTransform::fromScale(0.125, 0.125), SceneRaster::Edges::extended,
                     SceneRaster::Filter::smoothDownsampling, 1},
                    out.rect());
  for (int x = 1; x < 7; ++x) EXPECT_NEAR(qRed(out.pixel(x, 0)), 128, 6) << x;
}

// A picture of one size drawn scaled into another: a row of the tables below.
struct ScaledDraw {
  const char* name;
  QSize source, target;
  QTransform transform;
  SceneRaster::Filter filter;
};

// Large pictures are drawn in bands of rows on several threads; each band must give the pixels the whole would.
TEST(SceneRaster, LargePicturesMatchTheirStripsDrawnAlone) {
  const QImage frame = detailedFrame().scaled(700, 400);
  struct Row {
    const char* name;
    QTransform transform;
    SceneRaster::Filter filter;
    double opacity;
  };
  const Row rows[] = {
      {"lanczos", QTransform::fromScale(1.7, 1.6) * QTransform::fromTranslate(-31.3, 12.7), SceneRaster::Filter::lanczos, 1},
      {"shrinking", QTransform::fromScale(0.61, 0.73) * QTransform::fromTranslate(5.5, 3.25),
       SceneRaster::Filter::smoothDownsampling, 0.6},
      {"turned", QTransform().rotate(7) * QTransform::fromScale(1.2, 1.1), SceneRaster::Filter::bilinear, 1},
  };
  for (const Row& row : rows) {
    const SceneRaster::Placement placement{row.transform, SceneRaster::Edges::extended, row.filter, row.opacity};
    QImage whole = scenetest::solid({900, 640}, QColor(10, 20, 30, 200));
    SceneRaster::draw(whole, frame, placement, QRect(13, 7, 850, 600));
    QImage strips = scenetest::solid({900, 640}, QColor(10, 20, 30, 200));
    for (int y = 7; y < 607; y += 37) SceneRaster::draw(strips, frame, placement, QRect(13, y, 850, std::min(37, 607 - y)));
    EXPECT_EQ(scenetest::changedPixels(whole, strips, 0), 0) << row.name;
  }
}

// Replacing takes a path of its own for scaled pictures; it must give pixman's pixels.
TEST(SceneRaster, ReplacingEqualsDrawingOverAClearedPicture) {
  const ScaledDraw rows[] = {
      {"lanczos", {160, 90}, {300, 200}, QTransform::fromScale(2.3, 2.1) * QTransform::fromTranslate(-7.5, 4.25),
       SceneRaster::Filter::lanczos},
      {"lanczos, large", {500, 300}, {900, 600}, QTransform::fromScale(1.83, 1.79) * QTransform::fromTranslate(-40.2, -3.7),
       SceneRaster::Filter::lanczos},
      {"shrinking, large", {1400, 900}, {900, 600}, QTransform::fromScale(0.71, 0.66) * QTransform::fromTranslate(12.3, 5.5),
       SceneRaster::Filter::smoothDownsampling},
      {"odd width", {160, 90}, {301, 77}, QTransform::fromScale(1.37, 1.37) * QTransform::fromTranslate(0.5, -2),
       SceneRaster::Filter::lanczos},
      {"turned", {160, 90}, {300, 200}, QTransform().rotate(3) * QTransform::fromScale(1.9, 1.9),
       SceneRaster::Filter::lanczos},
  };
  for (const ScaledDraw& row : rows) {
    const QImage frame = detailedFrame().scaled(row.source);
    QImage over = scenetest::solid(row.target, Qt::transparent);
    SceneRaster::draw(over, frame, {row.transform, SceneRaster::Edges::extended, row.filter, 1}, over.rect());
    QImage replaced = scenetest::solid(row.target, QColor(255, 0, 255));
    SceneRaster::draw(replaced, frame,
                      {row.transform, SceneRaster::Edges::extended, row.filter, 1, SceneRaster::Blend::replace},
                      replaced.rect());
    EXPECT_EQ(scenetest::changedPixels(over, replaced, 0), 0) << row.name;
  }
  const QImage frame = detailedFrame();
  QImage replaced = scenetest::solid({300, 200}, QColor(255, 0, 255));
  // A placement that draws nothing leaves nothing behind.
  SceneRaster::draw(replaced, frame,
                    {QTransform::fromScale(0, 1), SceneRaster::Edges::extended, SceneRaster::Filter::bilinear, 1,
                     SceneRaster::Blend::replace},
                    QRect(10, 10, 20, 20));
  EXPECT_EQ(replaced.pixel(15, 15), 0u);
  EXPECT_NE(replaced.pixel(5, 5), 0u);
}

// The fast path sums the same weights in two passes (across in 16-bit fixed point where a column's taps fit one
// load inside the row, in floats elsewhere; bilinear rows filtered across first): within a level of the exact
// pixels, and the same pixels whether drawn whole or in strips.
TEST(SceneRaster, FastConvolutionStaysWithinALevelOfTheExact) {
  const ScaledDraw rows[] = {
      {"lanczos 1.8x", {500, 300}, {900, 600}, QTransform::fromScale(1.83, 1.79) * QTransform::fromTranslate(-40.2, -3.7),
       SceneRaster::Filter::lanczos},
      {"lanczos, mild", {320, 180}, {360, 200}, QTransform::fromScale(1.07, 1.07) * QTransform::fromTranslate(-3.3, 1.1),
       SceneRaster::Filter::lanczos},
      {"shrinking", {1400, 900}, {900, 600}, QTransform::fromScale(0.71, 0.66) * QTransform::fromTranslate(12.3, 5.5),
       SceneRaster::Filter::smoothDownsampling},
      {"halving, odd width", {641, 361}, {321, 181}, QTransform::fromScale(0.5, 0.5), SceneRaster::Filter::smoothDownsampling},
      {"lanczos shrinking, more taps than one load", {500, 300}, {280, 170},
       QTransform::fromScale(0.56, 0.57) * QTransform::fromTranslate(0.4, -1.2), SceneRaster::Filter::lanczos},
      {"edges beyond the picture", {160, 90}, {301, 77},
       QTransform::fromScale(1.37, 1.37) * QTransform::fromTranslate(20.5, -2), SceneRaster::Filter::lanczos},
      {"mirrored (the exact path's)", {160, 90}, {300, 200}, QTransform::fromScale(-1.9, 1.9) * QTransform::fromTranslate(300, 0),
       SceneRaster::Filter::lanczos},
      {"bilinear 1.5x", {500, 300}, {700, 450}, QTransform::fromScale(1.53, 1.49) * QTransform::fromTranslate(-61.7, -9.2),
       SceneRaster::Filter::bilinear},
      {"magnifying without lanczos", {320, 180}, {483, 271},
       QTransform::fromScale(1.21, 1.21) * QTransform::fromTranslate(-17.3, -0.6), SceneRaster::Filter::smoothDownsampling},
      {"bilinear, edges beyond the picture", {160, 90}, {301, 77},
       QTransform::fromScale(1.37, 1.37) * QTransform::fromTranslate(20.5, -2), SceneRaster::Filter::bilinear},
      {"bilinear shrinking", {500, 300}, {333, 201}, QTransform::fromScale(0.61, 0.63) * QTransform::fromTranslate(0.4, 3.1),
       SceneRaster::Filter::bilinear},
  };
  for (const ScaledDraw& row : rows) {
    const QImage frame = detailedFrame().scaled(row.source);
    auto drawn = [&](SceneRaster::Precision precision, int strip) {
      QImage out = scenetest::solid(row.target, QColor(255, 0, 255));
      const SceneRaster::Placement placement{row.transform, SceneRaster::Edges::extended, row.filter, 1,
                                             SceneRaster::Blend::replace, precision};
      for (int y = 0; y < out.height(); y += strip)
        SceneRaster::draw(out, frame, placement, QRect(0, y, out.width(), std::min(strip, out.height() - y)));
      return out;
    };
    const QImage exact = drawn(SceneRaster::Precision::exact, row.target.height());
    const QImage fast = drawn(SceneRaster::Precision::fast, row.target.height());
    EXPECT_EQ(scenetest::changedPixels(fast, exact, 1), 0) << row.name;
    EXPECT_GT(scenetest::psnr(fast, exact), 50) << row.name;
    EXPECT_EQ(scenetest::changedPixels(drawn(SceneRaster::Precision::fast, 37), fast, 0), 0) << row.name;
  }
}

TEST(SceneRaster, AverageWeighsEachImageEqually) {
  const QImage a = scenetest::solid({2, 2}, QColor(200, 0, 0)), b = scenetest::solid({2, 2}, Qt::transparent);
  const QImage mean = SceneRaster::average({a, b, b, b});
  EXPECT_EQ(qAlpha(mean.pixel(0, 0)), 64);
  EXPECT_EQ(qRed(mean.pixel(0, 0)), 50);  // premultiplied
  EXPECT_TRUE(SceneRaster::average({}).isNull());
}

// A premultiplied picture of translucent noise, different for each `k`, large enough to be summed in bands.
QImage noisePicture(int k, QSize size = {600, 450}) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int a = (x * 5 + y * 3 + k * 70) % 256;
      image.setPixel(x, y, qRgba((x + k * 31) % (a + 1), (y + k * 17) % (a + 1), (x * y + k) % (a + 1), a));
    }
  return image;
}

// Summed as they come, run after run: each run's mean is average()'s, whatever ran before it.
TEST(SceneRaster, RunningMeanGivesTheAverageOfEachRun) {
  SceneRaster::RunningMean sum;
  for (const std::vector<int>& run : {std::vector{0, 1, 2}, std::vector{3, 4}, std::vector{5, 6, 7, 8, 9, 10, 11, 12}}) {
    std::vector<QImage> images;
    for (int k : run) {
      images.push_back(noisePicture(k));
      sum.add(images.back());
    }
    EXPECT_EQ(scenetest::changedPixels(sum.takeMean(), SceneRaster::average(images), 0), 0) << run.size();
  }
  EXPECT_TRUE(sum.takeMean().isNull());
}

// Two at a time and the last two straight into the mean, as a blurred frame's moments are summed: still average()'s
// pixels, for runs with and without a single image first and with nothing summed before the last two.
TEST(SceneRaster, RunningMeanInPairsGivesTheAverageOfEachRun) {
  SceneRaster::RunningMean sum;
  for (int count : {2, 3, 8, 7, 2}) {
    std::vector<QImage> images;
    for (int k = 0; k < count; ++k) images.push_back(noisePicture(k + count, {300, 200}));
    int k = 0;
    if (count % 2 != 0) sum.add(images[std::size_t(k++)]);
    for (; k + 2 < count; k += 2) sum.add(images[std::size_t(k)], images[std::size_t(k + 1)]);
    const QImage mean = sum.takeMeanWith(images[std::size_t(k)], images[std::size_t(k + 1)].copy());
    EXPECT_EQ(scenetest::changedPixels(mean, SceneRaster::average(images), 0), 0) << count;
  }
}

TEST(SceneRaster, AverageOfLargePicturesRoundsEveryChannel) {
  // Large enough to be summed in bands; each channel is the rounded mean of its samples.
  std::vector<QImage> images;
  for (int k = 0; k < 7; ++k) {
    QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int a = (x * 7 + y * 3 + k * 50) % 256;
        row[x] = qRgba((x + k * 31) % (a + 1), (y + k * 17) % (a + 1), (x * y + k) % (a + 1), a);
      }
    }
    images.push_back(image);
  }
  const QImage mean = SceneRaster::average(images);
  ASSERT_EQ(mean.size(), QSize(640, 480));
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      int sums[4] = {};
      for (const QImage& image : images) {
        const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
        sums[0] += qRed(p), sums[1] += qGreen(p), sums[2] += qBlue(p), sums[3] += qAlpha(p);
      }
      const QRgb m = reinterpret_cast<const QRgb*>(mean.constScanLine(y))[x];
      wrong += qRgba((sums[0] + 3) / 7, (sums[1] + 3) / 7, (sums[2] + 3) / 7, (sums[3] + 3) / 7) != m;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace pictavo
