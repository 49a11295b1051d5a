#include "annotate/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pictavo::GaussianBlur {

namespace {

// Box widths whose three passes have the variance of a Gaussian of `sigma`.
std::array<int, 3> boxWidths(double sigma) {
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  lower = std::max(lower, 1);
  const int upper = lower + 2;
  const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) /
                              (-4.0 * lower - 4));
  std::array<int, 3> widths{};
  for (int i = 0; i < 3; ++i) widths[i] = i < m ? lower : upper;
  return widths;
}

// One box pass along a row of `count` pixels of `Channels` bytes, clamping at both ends. Only the edges need the
// clamp; the interior runs without it.
template <int Channels>
void boxLine(const std::uint8_t* in, std::uint8_t* out, int count, int radius) {
  const int width = 2 * radius + 1;
  const std::uint64_t scale = (1u << 24) / static_cast<std::uint32_t>(width);
  auto at = [&](int i) { return in + static_cast<std::ptrdiff_t>(std::clamp(i, 0, count - 1)) * Channels; };
  std::uint32_t sums[Channels] = {};
  for (int i = -radius - 1; i < radius; ++i) {
    const std::uint8_t* p = at(i);
    for (int c = 0; c < Channels; ++c) sums[c] += p[c];
  }
  auto step = [&](const std::uint8_t* add, const std::uint8_t* drop, std::uint8_t* o) {
    for (int c = 0; c < Channels; ++c) {
      sums[c] += add[c];
      sums[c] -= drop[c];
      o[c] = static_cast<std::uint8_t>((sums[c] * scale + (1u << 23)) >> 24);
    }
  };
  const int interiorStart = std::min(count, radius + 1);
  const int interiorEnd = std::max(interiorStart, count - radius);
  int i = 0;
  for (; i < interiorStart; ++i) step(at(i + radius), at(i - radius - 1), out + i * Channels);
  for (; i < interiorEnd; ++i) step(in + (i + radius) * Channels, in + (i - radius - 1) * Channels, out + i * Channels);
  for (; i < count; ++i) step(at(i + radius), at(i - radius - 1), out + i * Channels);
}

}  // namespace

// One box pass down every column at once: running sums across the whole row, so the inner loop runs over
// contiguous bytes and vectorises.
void boxColumns(const std::uint8_t* in, std::uint8_t* out, int rows, std::ptrdiff_t bpl, int rowBytes, int radius,
                std::vector<std::uint32_t>& sums) {
  const int width = 2 * radius + 1;
  const std::uint64_t scale = (1u << 24) / static_cast<std::uint32_t>(width);
  auto row = [&](int y) { return in + std::clamp(y, 0, rows - 1) * bpl; };
  std::fill(sums.begin(), sums.begin() + rowBytes, 0u);
  std::uint32_t* s = sums.data();
  for (int y = -radius - 1; y < radius; ++y) {
    const std::uint8_t* r = row(y);
    for (int i = 0; i < rowBytes; ++i) s[i] += r[i];
  }
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* add = row(y + radius);
    const std::uint8_t* drop = row(y - radius - 1);
    std::uint8_t* o = out + y * bpl;
    for (int i = 0; i < rowBytes; ++i) {
      s[i] += add[i];
      s[i] -= drop[i];
      o[i] = static_cast<std::uint8_t>((s[i] * scale + (1u << 23)) >> 24);
    }
  }
}

void apply(QImage& image, double sigma) { apply(image, sigma, 1, {}); }

void apply(QImage& image, double sigma, int parts, const InParts& inParts) {
  if (image.isNull() || !(sigma > 0.2)) return;
  const bool alphaOnly = image.format() == QImage::Format_Alpha8;
  if (!alphaOnly && image.format() != QImage::Format_RGBA8888_Premultiplied)
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const int channels = alphaOnly ? 1 : 4;
  const int w = image.width(), h = image.height();
  const std::ptrdiff_t bpl = image.bytesPerLine();
  const int rowBytes = w * channels;
  parts = std::clamp(parts, 1, std::max(1, std::min(w, h)));
  const auto run = [&](const std::function<void(int)>& work) {
    if (parts == 1 || !inParts) {
      for (int i = 0; i < parts; ++i) work(i);
    } else {
      inParts(parts, work);
    }
  };
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(bpl) * h);
  std::uint8_t* bits = image.bits();
  for (int width : boxWidths(sigma)) {
    const int radius = (width - 1) / 2;
    if (radius == 0) continue;
    run([&](int part) {
      std::vector<std::uint8_t> line(static_cast<std::size_t>(rowBytes));
      for (int y = h * part / parts; y < h * (part + 1) / parts; ++y) {
        std::uint8_t* row = bits + y * bpl;
        std::copy(row, row + rowBytes, line.data());
        if (alphaOnly) boxLine<1>(line.data(), row, w, radius);
        else boxLine<4>(line.data(), row, w, radius);
      }
    });
    std::copy(bits, bits + copy.size(), copy.data());
    run([&](int part) {
      // Whole pixels to a part, so each strip's bytes stay together.
      const int first = w * part / parts * channels, end = w * (part + 1) / parts * channels;
      std::vector<std::uint32_t> sums(static_cast<std::size_t>(end - first));
      boxColumns(copy.data() + first, bits + first, h, bpl, end - first, radius, sums);
    });
  }
}

}  // namespace pictavo::GaussianBlur
