#include "recognition/text_preparation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pictavo {

namespace {

// The recogniser reads interface text of 11 px and more as it is (capital height about 6.5 px by this
// measure); smaller text is scaled up to about 12 px capital height, and only that: scaling costs time in
// the layout analysis in proportion to the pixels.
constexpr double readableCapitalHeight = 6.5;
// Bitmap fonts (a terminal's) have no smoothed edges to read their strokes from: below this capital height,
// about a 15 px line, they read reliably only scaled up.
constexpr double readableBitmapCapitalHeight = 9;
constexpr double targetCapitalHeight = 12;
constexpr double maximumPreparedPixels = 40'000'000;

}  // namespace

QImage TextPreparation::greyImage(const QImage& image) {
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_Grayscale8);
  QImage opaque(image.size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  QPainter painter(&opaque);
  painter.drawImage(0, 0, image);
  painter.end();
  return opaque.convertToFormat(QImage::Format_Grayscale8);
}

TextPreparation TextPreparation::measure(const QImage& grey) {
  TextPreparation preparation;
  const int w = grey.width(), h = grey.height();
  if (w == 0 || h == 0) return preparation;
  std::uint64_t sum = 0;
  for (int y = 0; y < h; ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < w; ++x) sum += row[x];
  }
  const double mean = double(sum) / (double(w) * double(h));
  preparation.invert = mean < 128;
  // Ink is what differs clearly from the (possibly inverted) background.
  const double background = preparation.invert ? 255 - mean : mean;
  const int threshold = int(background * 0.75);
  // Pixels between ink and background: the smoothed edges of antialiased text, next to none for a bitmap font.
  const int nearBackground = int(background * 0.95);
  std::uint64_t inkPixels = 0, edgePixels = 0;
  std::vector<int> runs;
  int run = 0;
  for (int y = 0; y <= h; ++y) {
    int ink = 0;
    if (y < h) {
      const uchar* row = grey.constScanLine(y);
      for (int x = 0; x < w; ++x) {
        const int value = preparation.invert ? 255 - row[x] : row[x];
        if (value < threshold) ++ink;
        else if (value < nearBackground) ++edgePixels;
      }
      inkPixels += std::uint64_t(ink);
    }
    if (ink >= 2) {
      ++run;
    } else {
      if (run >= 3 && run <= 150) runs.push_back(run);
      run = 0;
    }
  }
  if (runs.empty()) return preparation;
  std::nth_element(runs.begin(), runs.begin() + std::ptrdiff_t(runs.size() / 2), runs.end());
  const double capital = 0.6 * runs[runs.size() / 2];
  const bool bitmap = edgePixels * 10 < inkPixels;
  if (capital >= (bitmap ? readableBitmapCapitalHeight : readableCapitalHeight)) return preparation;
  int scale = std::clamp(int(std::lround(targetCapitalHeight / capital)), 2, 4);
  while (scale > 1 && double(w) * double(h) * scale * scale > maximumPreparedPixels) --scale;
  preparation.scale = scale;
  return preparation;
}

QImage TextPreparation::apply(const QImage& grey) const {
  QImage prepared = grey;
  if (invert) prepared.invertPixels();
  if (scale > 1)
    prepared = prepared.scaled(grey.width() * scale, grey.height() * scale, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
  return prepared;
}

}  // namespace pictavo
