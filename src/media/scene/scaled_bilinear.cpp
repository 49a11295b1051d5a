#include "media/scene/scaled_bilinear.h"

#include "media/scene/channel_pairs.h"

#include <algorithm>

namespace pictavo::SceneRaster {

namespace {

constexpr int weightBits = 7;
constexpr int weightOne = 1 << weightBits;

// pixman's bilinear sample position for a pixel centre, and the weight of its second neighbour.
int neighbour(pixman_fixed_t centre) { return pixman_fixed_to_int(centre - pixman_fixed_1 / 2); }
int secondWeight(pixman_fixed_t centre) {
  return ((centre - pixman_fixed_1 / 2) >> (16 - weightBits)) & (weightOne - 1);
}

bool hasAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

// Each output column's two neighbours (eight bytes from one load) weighed by pmaddwd into 16-bit channels, four
// columns a step, while both lie inside the row.
__attribute__((target("avx2"))) int acrossSourceAvx2(const QRgb* row, const int* left, const std::uint32_t* weights,
                                                     int count, std::int16_t* out) {
  const __m256i pairs = firstTwoPixelsPaired();
  auto two = [&](int k) __attribute__((target("avx2"))) {
    const __m256i p = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + left[k]))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + left[k + 1])), 1);
    return _mm256_madd_epi16(_mm256_shuffle_epi8(p, pairs),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 4 * k)));
  };
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    // The pack leaves columns k, k+2 in the low half and k+1, k+3 in the high one.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(two(k), two(k + 2)), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * k), words);
  }
  return k;
}

// Two filtered rows mixed as a + (b - a) * w / 128 by pmulhrsw and rounded to bytes, 32 channels a step.
__attribute__((target("avx2"))) int mixRowsAvx2(const std::int16_t* a, const std::int16_t* b, int weight, int channels,
                                                uchar* out) {
  const __m256i w = _mm256_set1_epi16(std::int16_t(weight << 8)), half = _mm256_set1_epi16(weightOne / 2);
  auto mixed = [&](int at) __attribute__((target("avx2"))) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
    const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
    const __m256i v = _mm256_add_epi16(p, _mm256_mulhrs_epi16(_mm256_sub_epi16(q, p), w));
    return _mm256_srli_epi16(_mm256_add_epi16(v, half), weightBits);
  };
  int x = 0;
  for (; x + 32 <= channels; x += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(mixed(x), mixed(x + 16)), 0xD8));
  return x;
}

}  // namespace

ScaledBilinear::ScaledBilinear(const QImage& input, const pixman_transform_t& transform, QRect clip)
    : input_(input), transform_(transform), clip_(clip) {
  if (input.isNull() || clip.isEmpty()) return;
  pixman_vector_t v{{pixman_int_to_fixed(clip.x()) + pixman_fixed_1 / 2,
                     pixman_int_to_fixed(clip.y()) + pixman_fixed_1 / 2, pixman_fixed_1}};
  if (!pixman_transform_point_3d(&transform_, &v)) return;
  const int last = input.width() - 1;
  left_.resize(std::size_t(clip.width()));
  weights_.resize(std::size_t(clip.width()) * 4);
  pixman_fixed_t x = v.vector[0];
  for (int k = 0; k < clip.width(); ++k, x += transform_.matrix[0][0]) {
    const int n = neighbour(x), first = std::clamp(n, 0, last);
    // Both neighbours past an edge are the edge pixel: all the weight on the first.
    const int w = std::clamp(n + 1, 0, last) == first + 1 ? secondWeight(x) : 0;
    left_[std::size_t(k)] = first;
    if (first + 1 <= last) inside_ = k + 1;
    std::fill_n(weights_.begin() + 4 * k, 4, std::uint32_t(weightOne - w) | std::uint32_t(w) << 16);
  }
  valid_ = true;
}

bool ScaledBilinear::handles(const pixman_transform_t& t) {
  return t.matrix[0][1] == 0 && t.matrix[1][0] == 0 && t.matrix[2][0] == 0 && t.matrix[2][1] == 0 &&
         t.matrix[2][2] == pixman_fixed_1 && t.matrix[0][0] > 0 && t.matrix[1][1] > 0;
}

ScaledBilinear::SourceRows ScaledBilinear::sourceRows(int y) const {
  pixman_vector_t v{{pixman_int_to_fixed(clip_.x()) + pixman_fixed_1 / 2, pixman_int_to_fixed(y) + pixman_fixed_1 / 2,
                     pixman_fixed_1}};
  pixman_transform_point_3d(&transform_, &v);
  const int n = neighbour(v.vector[1]), last = input_.height() - 1;
  return {std::clamp(n, 0, last), std::clamp(n + 1, 0, last), secondWeight(v.vector[1])};
}

void ScaledBilinear::acrossSource(const QRgb* row, std::int16_t* out) const {
  const int width = clip_.width(), last = input_.width() - 1;
  for (int k = hasAvx2() ? acrossSourceAvx2(row, left_.data(), weights_.data(), inside_, out) : 0; k < width; ++k) {
    const int x = left_[std::size_t(k)];
    const auto* p = reinterpret_cast<const uchar*>(row + x);
    const auto* q = reinterpret_cast<const uchar*>(row + std::min(x + 1, last));
    const std::uint32_t w = weights_[std::size_t(k) * 4];
    for (int c = 0; c < 4; ++c) out[4 * k + c] = std::int16_t(p[c] * (w & 0xffff) + q[c] * (w >> 16));
  }
}

void ScaledBilinear::mixRows(const std::int16_t* a, const std::int16_t* b, int weight, QRgb* out) const {
  const int channels = clip_.width() * 4;
  auto* bytes = reinterpret_cast<uchar*>(out);
  for (int x = hasAvx2() ? mixRowsAvx2(a, b, weight, channels, bytes) : 0; x < channels; ++x) {
    // pmulhrsw's rounding, so that every channel comes out as the vector's do.
    const int v = a[x] + (((b[x] - a[x]) * (weight << 8) + (1 << 14)) >> 15);
    bytes[x] = uchar((v + weightOne / 2) >> weightBits);
  }
}

// Each source row is filtered across once, two held at a time, and each output row mixes the two around it: when
// the picture grows, several output rows share a pair.
void ScaledBilinear::rows(uchar* target, qsizetype stride, int first, int end) const {
  if (!valid_ || first >= end) return;
  const std::size_t channels = std::size_t(clip_.width()) * 4;
  std::vector<std::int16_t> filtered(channels * 2);
  int held[2] = {-1, -1};
  auto filteredRow = [&](int r) {
    std::int16_t* row = filtered.data() + channels * std::size_t(r & 1);
    if (held[r & 1] != r) {
      acrossSource(reinterpret_cast<const QRgb*>(input_.constScanLine(r)), row);
      held[r & 1] = r;
    }
    return row;
  };
  for (int y = clip_.y() + first; y < clip_.y() + end; ++y) {
    const SourceRows rows = sourceRows(y);
    const std::int16_t* upper = filteredRow(rows.upper);
    mixRows(upper, filteredRow(rows.lower), rows.weight, reinterpret_cast<QRgb*>(target + stride * y) + clip_.x());
  }
}

}  // namespace pictavo::SceneRaster
