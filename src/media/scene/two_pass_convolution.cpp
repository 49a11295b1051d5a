#include "media/scene/two_pass_convolution.h"

#include "media/scene/channel_pairs.h"
#include "media/scene/scaled_convolution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace pictavo::SceneRaster {

TwoPassConvolution::TwoPassConvolution(const QImage& input, const pixman_transform_t& transform,
                                       const std::vector<pixman_fixed_t>& params, QRect clip)
    : input_(input), transform_(transform), clip_(clip) {
  tapsX_ = pixman_fixed_to_int(params[0]), tapsY_ = pixman_fixed_to_int(params[1]);
  phaseBitsX_ = pixman_fixed_to_int(params[2]), phaseBitsY_ = pixman_fixed_to_int(params[3]);
  const pixman_fixed_t* xParams = params.data() + 4;
  yParams_ = xParams + (1 << phaseBitsX_) * tapsX_;
  pixman_vector_t v{{pixman_int_to_fixed(clip.x()) + pixman_fixed_1 / 2,
                     pixman_int_to_fixed(clip.y()) + pixman_fixed_1 / 2, pixman_fixed_1}};
  valid_ = pixman_transform_point_3d(&transform_, &v);
  if (!valid_) return;
  // The columns depend only on the picture's place across: a frame drawn a band of rows at a time, or its
  // blurred moments each a band at a time, work them out once.
  const ColumnsKey key{v.vector[0], transform_.matrix[0][0], clip.width(), input.width(), tapsX_, phaseBitsX_,
                       std::vector<pixman_fixed_t>(xParams, yParams_)};
  thread_local std::vector<std::shared_ptr<const Columns>> made;
  for (std::size_t i = 0; i < made.size(); ++i)
    if (made[i]->key == key) {
      columns_ = made[i];
      std::rotate(made.begin(), made.begin() + std::ptrdiff_t(i), made.begin() + std::ptrdiff_t(i) + 1);
      return;
    }
  auto columns = std::make_shared<Columns>();
  Columns& c = *columns;
  c.key = key;
  const int shift = 16 - phaseBitsX_;
  const int offset = ((tapsX_ << 16) - pixman_fixed_1) >> 1;
  pixman_fixed_t vx = v.vector[0];
  c.taps.resize(std::size_t(clip.width()) * tapsX_);
  c.weights.resize(std::size_t(clip.width()) * tapsX_);
  const bool fixedPoint = tapsX_ <= fixedTaps;
  if (fixedPoint) {
    c.first.resize(std::size_t(clip.width()));
    c.phase.resize(std::size_t(clip.width()));
    if (tapsX_ <= pairedTaps)
      for (std::vector<std::int16_t>& pairs : c.tapPairs) pairs.resize(std::size_t(clip.width()) * 8);
    c.pairWeights.assign(std::size_t(1 << phaseBitsX_) * 2 * 16, 0);
    for (int phase = 0; phase < 1 << phaseBitsX_; ++phase)
      for (int j = 0; j < tapsX_; ++j) {
        // Taps 0, 1 and 4, 5 in the first vector, 2, 3 and 6, 7 in the second, each pair for the four channels.
        const int vector = (j >> 1) & 1, half = j >> 2;
        const std::int16_t w = fixedWeight(xParams[phase * tapsX_ + j]);
        for (int ch = 0; ch < 4; ++ch)
          c.pairWeights[std::size_t((phase * 2 + vector) * 16 + half * 8 + ch * 2 + (j & 1))] = w;
      }
  }
  for (int k = 0; k < clip.width(); ++k, vx += transform_.matrix[0][0]) {
    const pixman_fixed_t x = ((vx >> shift) << shift) + ((1 << shift) >> 1);
    const int phase = (x & 0xffff) >> shift;
    const int x1 = pixman_fixed_to_int(x - pixman_fixed_e - offset);
    for (int j = 0; j < tapsX_; ++j) {
      c.taps[std::size_t(k * tapsX_ + j)] = std::clamp(x1 + j, 0, input.width() - 1);
      c.weights[std::size_t(k * tapsX_ + j)] = float(xParams[phase * tapsX_ + j]) / 65536.0f;
    }
    if (!fixedPoint) continue;
    c.first[std::size_t(k)] = x1, c.phase[std::size_t(k)] = phase;
    if (tapsX_ <= pairedTaps) {
      for (int j = 0; j < pairedTaps; ++j) {
        const std::int16_t w = j < tapsX_ ? fixedWeight(xParams[phase * tapsX_ + j]) : 0;
        std::int16_t* pairs = c.tapPairs[std::size_t(j / 2)].data() + std::size_t(k) * 8;
        for (int ch = 0; ch < 4; ++ch) pairs[ch * 2 + (j & 1)] = w;
      }
    }
    // Columns whose eight pixels from the first tap lie inside the row: a run, as x1 grows with k.
    if (x1 >= 0 && x1 + fixedTaps <= input.width()) {
      if (c.insideEnd == 0) c.insideFirst = k;
      c.insideEnd = k + 1;
    }
  }
  // The paired pass takes the inside columns four at a time from the first, k and k + 2 in one register and
  // k + 1 and k + 3 in the other, so that their pack is in order: each group's weights are kept in that order.
  if (fixedPoint && tapsX_ <= pairedTaps)
    for (int k = c.insideFirst; k + 3 < c.insideEnd; k += 4)
      for (std::vector<std::int16_t>& pairs : c.tapPairs)
        std::swap_ranges(pairs.begin() + std::ptrdiff_t(k + 1) * 8, pairs.begin() + std::ptrdiff_t(k + 2) * 8,
                         pairs.begin() + std::ptrdiff_t(k + 2) * 8);
  // A blurred frame's moments, each with its own place (about 200 KB each at 1080p, twice that at 2160p).
  constexpr std::size_t kept = 12;
  if (made.size() == kept) made.pop_back();
  made.insert(made.begin(), columns);
  columns_ = std::move(columns);
}

bool TwoPassConvolution::handles(const pixman_transform_t& t, const std::vector<pixman_fixed_t>& params) {
  return ScaledConvolution::handles(t, params) && t.matrix[0][0] > 0 && t.matrix[1][1] > 0;
}

void TwoPassConvolution::rows(uchar* target, qsizetype stride, int first, int end) const {
  const int shift = 16 - phaseBitsY_;
  const int offset = ((tapsY_ << 16) - pixman_fixed_1) >> 1;
  const std::size_t channels = std::size_t(clip_.width()) * 4;
  // The last tapsY filtered rows, each in the slot of its index modulo tapsY.
  std::vector<std::int16_t> ring(channels * std::size_t(tapsY_));
  std::vector<int> held(std::size_t(tapsY_), std::numeric_limits<int>::min());
  const std::int16_t* filtered[32];
  std::int16_t weights[32];
  for (int y = clip_.y() + first; y < clip_.y() + end; ++y) {
    pixman_vector_t v{{pixman_int_to_fixed(clip_.x()) + pixman_fixed_1 / 2,
                       pixman_int_to_fixed(y) + pixman_fixed_1 / 2, pixman_fixed_1}};
    pixman_transform_point_3d(&transform_, &v);
    const pixman_fixed_t fy = ((v.vector[1] >> shift) << shift) + ((1 << shift) >> 1);
    const int py = (fy & 0xffff) >> shift;
    const int y1 = pixman_fixed_to_int(fy - pixman_fixed_e - offset);
    for (int i = 0; i < tapsY_; ++i) {
      const int r = y1 + i, slot = ((r % tapsY_) + tapsY_) % tapsY_;
      std::int16_t* row = ring.data() + std::size_t(slot) * channels;
      if (held[std::size_t(slot)] != r) {
        const auto* source =
            reinterpret_cast<const QRgb*>(input_.constScanLine(std::clamp(r, 0, input_.height() - 1)));
        if (wide()) acrossWide(source, row);
        else acrossPlain(source, row);
        held[std::size_t(slot)] = r;
      }
      filtered[i] = row;
      weights[i] = fixedWeight(yParams_[py * tapsY_ + i]);
    }
    auto* out = reinterpret_cast<uchar*>(reinterpret_cast<QRgb*>(target + stride * y) + clip_.x());
    std::size_t done = !wide() ? 0 : tapsY_ <= fixedTaps ? downShort(filtered, weights, out) : downWide(filtered, weights, out);
    for (; done < channels; ++done) {
      int sum = 0;
      for (int i = 0; i < tapsY_; ++i) sum += filtered[i][done] * weights[i];
      out[done] = uchar(std::clamp((sum + (1 << (weightBits + rowBits - 1))) >> (weightBits + rowBits), 0, 255));
    }
  }
}

bool TwoPassConvolution::wide() {
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return supported;
}

std::int16_t TwoPassConvolution::fixedWeight(pixman_fixed_t w) {
  return std::int16_t(std::lround(w / double(1 << (16 - weightBits))));
}

std::int16_t TwoPassConvolution::fixedChannel(float v) {
  return std::int16_t(std::clamp(std::lround(v * (1 << rowBits)), long(INT16_MIN), long(INT16_MAX)));
}

void TwoPassConvolution::acrossPlain(const QRgb* source, std::int16_t* row) const {
  for (int k = 0; k < clip_.width(); ++k) {
    const int* xs = columns_->taps.data() + std::size_t(k) * tapsX_;
    const float* w = columns_->weights.data() + std::size_t(k) * tapsX_;
    float a = 0, r = 0, g = 0, b = 0;
    for (int j = 0; j < tapsX_; ++j) {
      const QRgb p = source[xs[j]];
      b += float(p & 0xff) * w[j], g += float((p >> 8) & 0xff) * w[j];
      r += float((p >> 16) & 0xff) * w[j], a += float(p >> 24) * w[j];
    }
    std::int16_t* out = row + 4 * std::size_t(k);
    out[0] = fixedChannel(b), out[1] = fixedChannel(g), out[2] = fixedChannel(r), out[3] = fixedChannel(a);
  }
}

__attribute__((target("avx2,fma")))
void TwoPassConvolution::acrossWide(const QRgb* source, std::int16_t* row) const {
  if (columns_->insideEnd <= columns_->insideFirst) return acrossFloats(source, row, 0, clip_.width());
  acrossFloats(source, row, 0, columns_->insideFirst);
  if (tapsX_ <= 4) acrossFixedPaired<false>(source, row, columns_->insideFirst, columns_->insideEnd);
  else if (tapsX_ <= pairedTaps) acrossFixedPaired<true>(source, row, columns_->insideFirst, columns_->insideEnd);
  else acrossFixed(source, row, columns_->insideFirst, columns_->insideEnd);
  acrossFloats(source, row, columns_->insideEnd, clip_.width());
}

__attribute__((target("avx2")))
__m256i TwoPassConvolution::pairSums(const QRgb* source, int k, __m256i evenPairs, __m256i oddPairs) const {
  const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + columns_->first[std::size_t(k)]));
  const auto* w = reinterpret_cast<const __m256i*>(columns_->pairWeights.data() + std::size_t(columns_->phase[std::size_t(k)]) * 32);
  return _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(p, evenPairs), _mm256_loadu_si256(w)),
                          _mm256_madd_epi16(_mm256_shuffle_epi8(p, oddPairs), _mm256_loadu_si256(w + 1)));
}

__attribute__((target("avx2,fma")))
void TwoPassConvolution::acrossFixed(const QRgb* source, std::int16_t* row, int first, int end) const {
  const __m256i evenPairs = firstTwoPixelsPaired(), oddPairs = nextTwoPixelsPaired();
  constexpr int drop = weightBits - rowBits;
  const __m256i half = _mm256_set1_epi32(1 << (drop - 1));
  int k = first;
  for (; k + 1 < end; k += 2) {
    // Each half holds a pixel's sums over four of its taps: the two halves of each pixel added.
    const __m256i a = pairSums(source, k, evenPairs, oddPairs), b = pairSums(source, k + 1, evenPairs, oddPairs);
    const __m256i total = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31)),
                         half),
        drop);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * std::size_t(k)), words);
  }
  if (k < end) {
    const __m256i a = pairSums(source, k, evenPairs, oddPairs);
    const __m128i total = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1)),
                      _mm256_castsi256_si128(half)),
        drop);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 4 * std::size_t(k)), _mm_packs_epi32(total, total));
  }
}

template <bool sixTaps>
__attribute__((target("avx2,fma")))
void TwoPassConvolution::acrossFixedPaired(const QRgb* source, std::int16_t* row, int first, int end) const {
  const __m256i nearPairs = firstTwoPixelsPaired(), farPairs = nextTwoPixelsPaired();
  constexpr int drop = weightBits - rowBits;
  const __m256i half = _mm256_set1_epi32(1 << (drop - 1));
  // Pointers held here: the stores may alias anything, and the columns would be looked up again every step.
  const int* firsts = columns_->first.data();
  const std::int16_t* pairWeights[3] = {columns_->tapPairs[0].data(), columns_->tapPairs[1].data(),
                                        columns_->tapPairs[2].data()};
  // Columns k and k + 2 apart (their weights side by side, as the constructor keeps them).
  auto two = [&](int k, int slot) __attribute__((target("avx2"))) {
    const int a = firsts[k], b = firsts[k + 2];
    const __m256i p = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + a))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + b)), 1);
    auto weights = [&](int pair) __attribute__((target("avx2"))) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairWeights[pair] + std::size_t(slot) * 8));
    };
    __m256i sums = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(p, nearPairs), weights(0)),
                                    _mm256_madd_epi16(_mm256_shuffle_epi8(p, farPairs), weights(1)));
    if constexpr (sixTaps) {
      const __m256i q = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + a + 4))),
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + b + 4)), 1);
      sums = _mm256_add_epi32(sums, _mm256_madd_epi16(_mm256_shuffle_epi8(q, nearPairs), weights(2)));
    }
    return _mm256_srai_epi32(_mm256_add_epi32(sums, half), drop);
  };
  int k = first;
  for (; k + 3 < end; k += 4) {
    // The pack leaves pixels k, k+1 in the low half and k+2, k+3 in the high one.
    const __m256i words = _mm256_packs_epi32(two(k, k), two(k + 1, k + 2));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * std::size_t(k)), words);
  }
  acrossFixed(source, row, k, end);
}

__attribute__((target("avx2,fma")))
void TwoPassConvolution::acrossFloats(const QRgb* source, std::int16_t* row, int first, int end) const {
  const int tx = tapsX_;
  const __m256 scale = _mm256_set1_ps(float(1 << rowBits));
  int k = first;
  for (; k + 1 < end; k += 2) {
    const int* xs = columns_->taps.data() + std::size_t(k) * tx;
    const float* w = columns_->weights.data() + std::size_t(k) * tx;
    __m256 sum = _mm256_setzero_ps();
    for (int j = 0; j < tx; ++j) {
      const __m256 p = _mm256_cvtepi32_ps(
          _mm256_cvtepu8_epi32(_mm_set_epi32(0, 0, int(source[xs[tx + j]]), int(source[xs[j]]))));
      const __m256 f = _mm256_set_m128(_mm_set1_ps(w[tx + j]), _mm_set1_ps(w[j]));
      sum = _mm256_fmadd_ps(p, f, sum);
    }
    const __m256i n = _mm256_cvtps_epi32(_mm256_mul_ps(sum, scale));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * std::size_t(k)),
                     _mm_packs_epi32(_mm256_castsi256_si128(n), _mm256_extracti128_si256(n, 1)));
  }
  for (; k < end; ++k) {
    const int* xs = columns_->taps.data() + std::size_t(k) * tx;
    const float* w = columns_->weights.data() + std::size_t(k) * tx;
    __m128 sum = _mm_setzero_ps();
    for (int j = 0; j < tx; ++j)
      sum = _mm_fmadd_ps(_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(source[xs[j]])))),
                         _mm_set1_ps(w[j]), sum);
    const __m128i n = _mm_cvtps_epi32(_mm_mul_ps(sum, _mm256_castps256_ps128(scale)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 4 * std::size_t(k)), _mm_packs_epi32(n, n));
  }
}

__attribute__((target("avx2")))
std::size_t TwoPassConvolution::downShort(const std::int16_t* const* filtered, const std::int16_t* weights,
                                          uchar* out) const {
  const std::size_t channels = std::size_t(clip_.width()) * 4;
  __m256i w[fixedTaps];
  for (int i = 0; i < tapsY_; ++i) w[i] = _mm256_set1_epi16(weights[i]);
  constexpr int bits = weightBits + rowBits - 15;
  const __m256i half = _mm256_set1_epi16(1 << (bits - 1));
  std::size_t x = 0;
  for (; x + 32 <= channels; x += 32) {
    __m256i low = half, high = half;
    for (int i = 0; i < tapsY_; ++i) {
      const auto* row = reinterpret_cast<const __m256i*>(filtered[i] + x);
      low = _mm256_add_epi16(low, _mm256_mulhrs_epi16(_mm256_loadu_si256(row), w[i]));
      high = _mm256_add_epi16(high, _mm256_mulhrs_epi16(_mm256_loadu_si256(row + 1), w[i]));
    }
    // The pack interleaves the two registers' halves.
    const __m256i bytes = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_srai_epi16(low, bits), _mm256_srai_epi16(high, bits)), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), bytes);
  }
  return x;
}

__attribute__((target("avx2,fma")))
std::size_t TwoPassConvolution::downWide(const std::int16_t* const* filtered, const std::int16_t* weights,
                                         uchar* out) const {
  const std::size_t channels = std::size_t(clip_.width()) * 4;
  __m256i pairs[16];
  const std::int16_t* rows[32];
  const int pairCount = (tapsY_ + 1) / 2;
  for (int i = 0; i < pairCount; ++i) {
    const std::int16_t second = 2 * i + 1 < tapsY_ ? weights[2 * i + 1] : 0;
    pairs[i] = _mm256_set1_epi32(int(std::uint16_t(weights[2 * i])) | int(std::uint32_t(std::uint16_t(second)) << 16));
    rows[2 * i] = filtered[2 * i];
    rows[2 * i + 1] = 2 * i + 1 < tapsY_ ? filtered[2 * i + 1] : filtered[2 * i];
  }
  constexpr int bits = weightBits + rowBits;
  const __m256i half = _mm256_set1_epi32(1 << (bits - 1));
  std::size_t x = 0;
  for (; x + 16 <= channels; x += 16) {
    __m256i low = half, high = half;
    for (int i = 0; i < pairCount; ++i) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * i] + x));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * i + 1] + x));
      low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), pairs[i]));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), pairs[i]));
    }
    // The packs undo the unpacks' interleaving within each half.
    const __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(low, bits), _mm256_srai_epi32(high, bits));
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
  }
  return x;
}

}  // namespace pictavo::SceneRaster
