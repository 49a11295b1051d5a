#include "media/scene/video_hdr.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pictavo::VideoHDR {

namespace {
constexpr int toneEntries = 4096;
constexpr double toneDomain = 8;

double toneCurveValue(double x) {
  if (x <= 0.99) return x;
  constexpr double K = 48.27108374384236, C = 4826.108374384232;
  const double b = std::min((x - 0.99) / K, 1.0);
  return b * K / (b * C + 1) + 0.99;
}
}  // namespace

VideoColorRange colorRange(bool sourceIsHDR, bool keepsHDR) {
  if (!sourceIsHDR) return VideoColorRange::standard;
  return keepsHDR ? VideoColorRange::hdr : VideoColorRange::toneMapped;
}

bool isHDRTransfer(int transfer) { return transfer == VideoColorTags::pq || transfer == VideoColorTags::hlg; }

std::span<const float> toneCurve() {
  static const auto curve = [] {
    std::array<float, toneEntries * 3> values{};
    for (int i = 0; i < toneEntries; ++i) {
      const auto y = float(toneCurveValue(double(i) / (toneEntries - 1) * toneDomain));
      values[i * 3] = values[i * 3 + 1] = values[i * 3 + 2] = y;
    }
    return values;
  }();
  return curve;
}

float toneMapped(float linear) {
  const auto curve = toneCurve();
  if (!(linear > 0)) return curve[0];
  const double position = std::min(double(linear), toneDomain) / toneDomain * (toneEntries - 1);
  const int i = std::min(int(position), toneEntries - 2);
  const double f = position - i;
  return float(curve[i * 3] * (1 - f) + curve[(i + 1) * 3] * f);
}

std::optional<VideoColorTags> tags(VideoColorRange range) {
  switch (range) {
    case VideoColorRange::standard: return std::nullopt;
    case VideoColorRange::toneMapped:
      return VideoColorTags{VideoColorTags::bt709, VideoColorTags::bt709, VideoColorTags::bt709, false};
    case VideoColorRange::hdr:
      return VideoColorTags{VideoColorTags::bt2020, VideoColorTags::pq, VideoColorTags::bt2020Matrix, false};
  }
  return std::nullopt;
}

VideoColorTags tagged(VideoColorTags source, VideoColorRange range) {
  const auto replaced = tags(range);
  if (!replaced) return source;
  VideoColorTags result = *replaced;
  result.hasHDRMetadata = range == VideoColorRange::hdr && source.hasHDRMetadata;
  return result;
}

}  // namespace pictavo::VideoHDR
