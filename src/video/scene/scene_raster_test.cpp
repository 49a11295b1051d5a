#include "video/scene/scene_raster.h"

#include "video/scene/video_scene_test_support.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

double psnr(const QImage& a, const QImage& b) {
  double squared = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) squared += double(d) * d;
    }
  const double mse = squared / (3.0 * a.width() * a.height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A smooth picture with some detail, like a screen recording's frame.
QImage detailedFrame() {
  QImage image(160, 90, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x)
      image.setPixel(x, y, qRgb(int(127 + 120 * std::sin(x * 0.21)), int(127 + 120 * std::cos(y * 0.17)),
                                int((x * 3 + y * 2) % 256)));
  return image;
}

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
  EXPECT_GT(psnr(ours, theirs), 40);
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

TEST(SceneRaster, AverageWeighsEachImageEqually) {
  const QImage a = scenetest::solid({2, 2}, QColor(200, 0, 0)), b = scenetest::solid({2, 2}, Qt::transparent);
  const QImage mean = SceneRaster::average({a, b, b, b});
  EXPECT_EQ(qAlpha(mean.pixel(0, 0)), 64);
  EXPECT_EQ(qRed(mean.pixel(0, 0)), 50);  // premultiplied
  EXPECT_TRUE(SceneRaster::average({}).isNull());
}

}  // namespace
}  // namespace pictavo
