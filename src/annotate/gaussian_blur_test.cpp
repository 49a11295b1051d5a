#include "annotate/gaussian_blur.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace pictavo {
namespace {

TEST(GaussianBlur, UniformStaysUniformUpToTheEdges) {
  QImage image(37, 23, QImage::Format_RGBA8888_Premultiplied);
  image.fill(QColor(12, 140, 250, 255));
  GaussianBlur::apply(image, 9);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), qRgb(12, 140, 250)) << x << "," << y;
}

// A bright line spreads symmetrically with the spread of a Gaussian of that sigma.
TEST(GaussianBlur, SpreadMatchesSigma) {
  for (double sigma : {3.0, 8.0, 14.0}) {
    QImage image(201, 3, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(0, 0, 0, 255));
    for (int y = 0; y < 3; ++y) image.setPixelColor(100, y, QColor(255, 255, 255, 255));
    GaussianBlur::apply(image, sigma);
    double total = 0, variance = 0;
    for (int x = 0; x < 201; ++x) {
      const double v = qRed(image.pixel(x, 1));
      total += v;
      variance += v * (x - 100) * (x - 100);
      EXPECT_NEAR(v, qRed(image.pixel(200 - x, 1)), 1) << x;
    }
    EXPECT_NEAR(std::sqrt(variance / total), sigma, sigma * 0.15) << sigma;
  }
}

// Alpha alone blurs as the alpha of the same shape in black, at every sigma and at the clamped edges.
TEST(GaussianBlur, AlphaAloneIsTheAlphaOfBlackBlurred) {
  for (double sigma : {1.0, 6.5, 20.0}) {
    QImage black(61, 47, QImage::Format_RGBA8888_Premultiplied), alpha(61, 47, QImage::Format_Alpha8);
    black.fill(Qt::transparent);
    alpha.fill(0);
    for (QImage* image : {&black, &alpha}) {
      QPainter p(image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 170));
      p.drawRoundedRect(QRectF(-3.5, 8.25, 40.5, 30), 6, 6);
    }
    GaussianBlur::apply(black, sigma);
    GaussianBlur::apply(alpha, sigma);
    ASSERT_EQ(alpha.format(), QImage::Format_Alpha8);
    for (int y = 0; y < black.height(); ++y)
      for (int x = 0; x < black.width(); ++x)
        ASSERT_EQ(alpha.constScanLine(y)[x], qAlpha(black.pixel(x, y))) << sigma << " at " << x << "," << y;
  }
}

// Split into parts run on threads of their own, in any order, the blur gives the pixels of the whole pass.
TEST(GaussianBlur, PartsOnOtherThreadsGiveThePixelsOfTheWhole) {
  const auto picture = [](QSize size, QImage::Format format) {
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgba(x * 7 % 256, y * 11 % 256, (x ^ y) % 256, 255));
    return format == QImage::Format_Alpha8 ? image.convertToFormat(QImage::Format_Alpha8) : image;
  };
  // Backwards, each part on a thread of its own.
  const GaussianBlur::InParts threads = [](int parts, const std::function<void(int)>& work) {
    std::vector<std::thread> running;
    for (int i = parts - 1; i >= 0; --i) running.emplace_back(work, i);
    for (std::thread& thread : running) thread.join();
  };
  const struct {
    QSize size;
    QImage::Format format;
    double sigma;
    int parts;
  } cases[] = {{{97, 61}, QImage::Format_RGBA8888_Premultiplied, 6, 4},
               {{97, 61}, QImage::Format_RGBA8888_Premultiplied, 30, 7},
               {{5, 200}, QImage::Format_RGBA8888_Premultiplied, 3, 8},
               {{64, 48}, QImage::Format_Alpha8, 9, 3}};
  for (const auto& c : cases) {
    QImage whole = picture(c.size, c.format), split = whole;
    GaussianBlur::apply(whole, c.sigma);
    GaussianBlur::apply(split, c.sigma, c.parts, threads);
    EXPECT_EQ(split, whole) << c.size.width() << "x" << c.size.height() << " in " << c.parts;
  }
}

}  // namespace
}  // namespace pictavo
