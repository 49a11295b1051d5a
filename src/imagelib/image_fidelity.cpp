#include "imagelib/image_fidelity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace pictavo::imagelib {
namespace {

constexpr double kSigma = 2.0;
constexpr int kRadius = 6;  // three sigmas

// R, G and B as floats, alpha laid over white.
std::vector<float> overWhite(const Image& image) {
  const std::size_t count = std::size_t{image.width} * image.height;
  std::vector<float> rgb(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &image.pixels[i * image.channels];
    const bool grey = image.channels <= 2;
    const float alpha = image.hasAlpha() ? p[image.channels - 1] / 255.0f : 1.0f;
    for (int c = 0; c < 3; ++c) {
      const float value = grey ? p[0] : p[c];
      rgb[i * 3 + c] = value * alpha + 255.0f * (1.0f - alpha);
    }
  }
  return rgb;
}

// Separable Gaussian with clamped edges, in place.
void blur(std::vector<float>& rgb, std::uint32_t width, std::uint32_t height) {
  float kernel[2 * kRadius + 1];
  float sum = 0;
  for (int k = -kRadius; k <= kRadius; ++k) sum += kernel[k + kRadius] = std::exp(-k * k / (2 * kSigma * kSigma));
  for (float& k : kernel) k /= sum;
  std::vector<float> pass(rgb.size());
  auto run = [&](const std::vector<float>& from, std::vector<float>& to, bool horizontal) {
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) {
          float value = 0;
          for (int k = -kRadius; k <= kRadius; ++k) {
            const long sx = horizontal ? std::clamp<long>(long(x) + k, 0, long(width) - 1) : long(x);
            const long sy = horizontal ? long(y) : std::clamp<long>(long(y) + k, 0, long(height) - 1);
            value += kernel[k + kRadius] * from[(std::size_t(sy) * width + std::size_t(sx)) * 3 + c];
          }
          to[(std::size_t{y} * width + x) * 3 + c] = value;
        }
  };
  run(rgb, pass, true);
  run(pass, rgb, false);
}

}  // namespace

double blurredPsnr(const Image& original, const Image& compressed) {
  if (original.width != compressed.width || original.height != compressed.height)
    throw std::invalid_argument("blurredPsnr: the pictures differ in size");
  std::vector<float> a = overWhite(original), b = overWhite(compressed);
  blur(a, original.width, original.height);
  blur(b, original.width, original.height);
  double squared = 0;
  for (std::size_t i = 0; i < a.size(); ++i) squared += double(a[i] - b[i]) * double(a[i] - b[i]);
  const double mean = a.empty() ? 0 : squared / double(a.size());
  if (mean == 0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace pictavo::imagelib
