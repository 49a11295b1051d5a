#include "imagelib/resize.h"

#include "imagelib/image_codec.h"
#include "imagelib/metadata.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pictavo::imagelib {
namespace {

std::uint32_t saturate(float v) {
  if (!(v > 0.0f)) return 0;
  if (v > 4294967040.0f) return 4294967295u;
  return static_cast<std::uint32_t>(v);
}

double lanczos3(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1.0;
  if (x >= 3.0) return 0.0;
  const double px = std::numbers::pi * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Weights of every output position along one axis.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // count[i] entries for each position, packed
  std::vector<std::size_t> offset;
};

Taps makeTaps(std::uint32_t in, std::uint32_t out) {
  Taps t;
  const double scale = static_cast<double>(in) / out;
  const double filterScale = std::max(scale, 1.0);
  const double support = 3.0 * filterScale;
  t.first.resize(out);
  t.count.resize(out);
  t.offset.resize(out);
  for (std::uint32_t i = 0; i < out; ++i) {
    const double centre = (i + 0.5) * scale;
    const auto lo = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
    const auto hi = static_cast<std::int64_t>(std::min<double>(in, std::ceil(centre + support)));
    double sum = 0;
    const std::size_t start = t.weights.size();
    for (std::int64_t j = lo; j < hi; ++j) {
      const double w = lanczos3((j + 0.5 - centre) / filterScale);
      t.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    if (sum != 0)
      for (std::size_t k = start; k < t.weights.size(); ++k) t.weights[k] = static_cast<float>(t.weights[k] / sum);
    t.first[i] = static_cast<std::uint32_t>(lo);
    t.count[i] = static_cast<std::uint32_t>(hi - lo);
    t.offset[i] = start;
  }
  return t;
}

std::uint8_t clampByte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

Dimensions target_dimensions(std::uint32_t targetWidth, std::uint32_t targetHeight, std::uint32_t imageWidth,
                             std::uint32_t imageHeight) {
  if (targetWidth != 0 && targetHeight != 0) return {targetWidth, targetHeight};
  const float aspect = static_cast<float>(imageWidth) / static_cast<float>(imageHeight);
  const float height = targetHeight != 0 ? static_cast<float>(targetHeight)
                                         : std::round(static_cast<float>(targetWidth) / aspect);
  const float width = targetWidth != 0 ? static_cast<float>(targetWidth) : std::round(aspect * height);
  return {saturate(width), saturate(height)};
}

Image scaleLanczos3(const Image& image, std::uint32_t width, std::uint32_t height) {
  const unsigned c = image.channels;
  Image out;
  out.width = width;
  out.height = height;
  out.channels = image.channels;
  if (width == 0 || height == 0 || image.width == 0 || image.height == 0) return out;
  // Horizontal pass into floats, then vertical pass into bytes.
  const Taps h = makeTaps(image.width, width);
  std::vector<float> mid(std::size_t{width} * image.height * c);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* row = &image.pixels[std::size_t{y} * image.width * c];
    float* target = &mid[std::size_t{y} * width * c];
    for (std::uint32_t x = 0; x < width; ++x) {
      float acc[4] = {};
      for (std::uint32_t k = 0; k < h.count[x]; ++k) {
        const float w = h.weights[h.offset[x] + k];
        const std::uint8_t* p = row + std::size_t{h.first[x] + k} * c;
        for (unsigned ch = 0; ch < c; ++ch) acc[ch] += w * p[ch];
      }
      for (unsigned ch = 0; ch < c; ++ch) target[std::size_t{x} * c + ch] = acc[ch];
    }
  }
  const Taps v = makeTaps(image.height, height);
  out.pixels.resize(std::size_t{width} * height * c);
  const std::size_t rowLength = std::size_t{width} * c;
  std::vector<float> acc(rowLength);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::uint32_t k = 0; k < v.count[y]; ++k) {
      const float w = v.weights[v.offset[y] + k];
      const float* src = &mid[std::size_t{v.first[y] + k} * rowLength];
      for (std::size_t i = 0; i < rowLength; ++i) acc[i] += w * src[i];
    }
    std::uint8_t* target = &out.pixels[std::size_t{y} * rowLength];
    for (std::size_t i = 0; i < rowLength; ++i) target[i] = clampByte(acc[i]);
  }
  return out;
}

LibResult<Bytes> resize_image(ByteView input, std::uint32_t targetWidth, std::uint32_t targetHeight,
                              ImageKind format, bool orientationAware) {
  if (orientationAware && format == ImageKind::jpeg) {
    const std::uint16_t orientation = read_orientation(input);
    if (orientation >= 5 && orientation <= 8) std::swap(targetWidth, targetHeight);
  }
  auto image = decodeImage(input);
  if (!image) return failure(10301, image.error());
  const Dimensions size = target_dimensions(targetWidth, targetHeight, image->width, image->height);
  if (exceedsDecodeLimit(size.width, size.height, image->channels))
    return failure(10302, "The scaled image would need more than the 536870912-byte limit");
  const Image scaled = scaleLanczos3(*image, size.width, size.height);
  auto encoded = encode_in_format(scaled, format);
  if (!encoded) return failure(10302, encoded.error());
  return std::move(*encoded);
}

}  // namespace pictavo::imagelib
