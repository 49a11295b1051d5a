#include "recognition/recognition_tiling.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

RecognitionTiling::RecognitionTiling(std::int64_t w, std::int64_t h) : width(w), height(h) {
  std::int64_t shortSide = 0, longSide = 0;
  if (height > 4096 && double(height) >= 2.5 * double(width)) {
    vertical = true;
    shortSide = width;
    longSide = height;
  } else if (width > 4096 && double(width) >= 4.0 * double(height)) {
    vertical = false;
    shortSide = height;
    longSide = width;
  } else {
    spans = {{0, height}};
    return;
  }
  const std::int64_t tile = 3 * shortSide < 4096 ? 2048 : 3 * shortSide / 2;
  const std::int64_t overlap = 15 * tile < 25600 ? 256 : 15 * tile / 100;
  const auto count = std::int64_t(std::ceil(double(longSide - overlap) / double(tile - overlap)));
  for (std::int64_t i = 0; i < count; ++i) {
    const auto start = std::int64_t(std::round(double(i) * double(longSide - tile) / double(count - 1)));
    spans.push_back({start, start + tile});
  }
}

QRectF RecognitionTiling::tileRect(const Span& span) const {
  if (vertical) return QRectF(0, double(span.start), double(width), double(span.length()));
  return QRectF(double(span.start), 0, double(span.length()), double(height));
}

std::pair<double, double> RecognitionTiling::ownBand(std::size_t tile) const {
  const double lower = tile == 0 ? 0.0 : double(spans[tile].start + spans[tile - 1].end) * 0.5;
  const double upper = tile + 1 >= spans.size() ? double(vertical ? height : width)
                                                 : double(spans[tile].end + spans[tile + 1].start) * 0.5;
  return {lower, upper};
}

std::vector<QRectF> RecognitionTiling::seamWindows() const {
  std::vector<QRectF> windows;
  if (spans.size() < 2) return windows;
  const std::int64_t tile = spans.front().length();
  const std::int64_t longSide = vertical ? height : width;
  for (std::size_t k = 1; k < spans.size(); ++k) {
    const std::int64_t mid = (spans[k].start + spans[k - 1].end) / 2;
    const std::int64_t start = std::min(longSide - tile, std::max<std::int64_t>(0, mid - tile / 2));
    windows.push_back(vertical ? QRectF(0, double(start), double(width), double(tile))
                               : QRectF(double(start), 0, double(tile), double(height)));
  }
  return windows;
}

std::optional<std::vector<std::int64_t>> RecognitionTiling::emptyRowCuts(const QImage& image) const {
  if (!vertical || spans.size() < 2 || image.height() != height || image.width() != width) return std::nullopt;
  std::vector<std::int64_t> ideals;
  for (std::size_t k = 1; k < spans.size(); ++k) ideals.push_back((spans[k].start + spans[k - 1].end) / 2);
  // Within a quarter of a tile of each boundary.
  return emptyRowsNear(image, ideals, spans.front().length() / 4);
}

std::optional<std::vector<std::int64_t>> RecognitionTiling::emptyRowsNear(const QImage& image,
                                                                          const std::vector<std::int64_t>& ideals,
                                                                          std::int64_t reach) {
  constexpr int spread = 16;
  constexpr int gap = 3;
  const std::int64_t height = image.height();
  std::vector<std::int64_t> cuts;
  for (const std::int64_t ideal : ideals) {
    const std::int64_t top = std::max<std::int64_t>(1, ideal - reach);
    const std::int64_t bottom = std::min<std::int64_t>(height - 1, ideal + reach);
    if (bottom <= top) return std::nullopt;
    const QImage rows = image.copy(0, int(top), image.width(), int(bottom - top)).convertToFormat(QImage::Format_RGB32);
    std::optional<std::int64_t> best;
    std::int64_t run = 0;
    for (int y = 0; y < rows.height(); ++y) {
      const auto* pixels = reinterpret_cast<const QRgb*>(rows.constScanLine(y));
      int lightest = 0, darkest = 255;
      for (int x = 0; x < rows.width() && lightest - darkest <= spread; ++x) {
        const int grey = qGray(pixels[x]);
        lightest = std::max(lightest, grey);
        darkest = std::min(darkest, grey);
      }
      run = lightest - darkest <= spread ? run + 1 : 0;
      if (run < gap) continue;
      const std::int64_t middle = top + y - run / 2;
      if (!best || std::abs(middle - ideal) < std::abs(*best - ideal)) best = middle;
    }
    if (!best || (!cuts.empty() && *best <= cuts.back())) return std::nullopt;
    cuts.push_back(*best);
  }
  return cuts;
}

}  // namespace pictavo
