#include "media/scene/scaled_convolution.h"

#include <algorithm>

#include <immintrin.h>

namespace pictavo::SceneRaster {

ScaledConvolution::ScaledConvolution(const QImage& input, const pixman_transform_t& transform,
                                     const std::vector<pixman_fixed_t>& params, QRect clip)
    : input_(input), transform_(transform), clip_(clip) {
  taps_ = {pixman_fixed_to_int(params[0]), pixman_fixed_to_int(params[1])};
  phaseBits_ = {pixman_fixed_to_int(params[2]), pixman_fixed_to_int(params[3])};
  const int phasesX = 1 << phaseBits_.first, phasesY = 1 << phaseBits_.second;
  const pixman_fixed_t* xParams = params.data() + 4;
  const pixman_fixed_t* yParams = xParams + phasesX * taps_.first;
  const int area = taps_.first * taps_.second;
  weights_.resize(std::size_t(phasesX) * phasesY * area);
  for (int py = 0; py < phasesY; ++py)
    for (int px = 0; px < phasesX; ++px)
      for (int i = 0; i < taps_.second; ++i)
        for (int j = 0; j < taps_.first; ++j)
          weights_[std::size_t((py * phasesX + px) * area + i * taps_.first + j)] =
              pixman_fixed_t((pixman_fixed_32_32_t(xParams[px * taps_.first + j]) * yParams[py * taps_.second + i] +
                              0x8000) >> 16);
  pixman_vector_t v{{pixman_int_to_fixed(clip.x()) + pixman_fixed_1 / 2,
                     pixman_int_to_fixed(clip.y()) + pixman_fixed_1 / 2, pixman_fixed_1}};
  valid_ = pixman_transform_point_3d(&transform_, &v);
  const int shift = 16 - phaseBits_.first;
  const int offset = ((taps_.first << 16) - pixman_fixed_1) >> 1;
  pixman_fixed_t vx = v.vector[0];
  columnPhase_.resize(std::size_t(clip.width()));
  columnTaps_.resize(std::size_t(clip.width()) * taps_.first);
  for (int k = 0; k < clip.width(); ++k, vx += transform_.matrix[0][0]) {
    const pixman_fixed_t x = ((vx >> shift) << shift) + ((1 << shift) >> 1);
    columnPhase_[std::size_t(k)] = (x & 0xffff) >> shift;
    const int x1 = pixman_fixed_to_int(x - pixman_fixed_e - offset);
    for (int j = 0; j < taps_.first; ++j)
      columnTaps_[std::size_t(k * taps_.first + j)] = std::clamp(x1 + j, 0, input.width() - 1);
  }
}

bool ScaledConvolution::handles(const pixman_transform_t& t, const std::vector<pixman_fixed_t>& params) {
  return t.matrix[0][1] == 0 && t.matrix[1][0] == 0 && t.matrix[2][0] == 0 && t.matrix[2][1] == 0 &&
         t.matrix[2][2] == pixman_fixed_1 && params.size() >= 4 && pixman_fixed_to_int(params[1]) <= 32;
}

void ScaledConvolution::rows(uchar* target, qsizetype stride, int first, int end) const {
  const int shift = 16 - phaseBits_.second;
  const int offset = ((taps_.second << 16) - pixman_fixed_1) >> 1;
  const int area = taps_.first * taps_.second, phasesX = 1 << phaseBits_.first;
  const QRgb* sources[32];
  for (int y = clip_.y() + first; y < clip_.y() + end; ++y) {
    pixman_vector_t v{{pixman_int_to_fixed(clip_.x()) + pixman_fixed_1 / 2, pixman_int_to_fixed(y) + pixman_fixed_1 / 2,
                       pixman_fixed_1}};
    pixman_transform_point_3d(&transform_, &v);
    const pixman_fixed_t fy = ((v.vector[1] >> shift) << shift) + ((1 << shift) >> 1);
    const int py = (fy & 0xffff) >> shift;
    const int y1 = pixman_fixed_to_int(fy - pixman_fixed_e - offset);
    for (int i = 0; i < taps_.second; ++i)
      sources[i] = reinterpret_cast<const QRgb*>(input_.constScanLine(std::clamp(y1 + i, 0, input_.height() - 1)));
    const pixman_fixed_t* rowWeights = weights_.data() + std::size_t(py) * phasesX * area;
    auto* out = reinterpret_cast<QRgb*>(target + stride * y) + clip_.x();
    const Row row{sources, rowWeights, columnPhase_.data(), columnTaps_.data(), taps_.first, taps_.second, area};
    if (wider()) convolveWider(row, out, clip_.width());
    else if (wide()) convolveWide(row, out, clip_.width());
    else if (vectorised()) convolveVectorised(row, out, 0, clip_.width());
    else convolvePlain(row, out, clip_.width());
  }
}

bool ScaledConvolution::vectorised() {
  static const bool supported = __builtin_cpu_supports("sse4.1");
  return supported;
}

bool ScaledConvolution::wide() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

bool ScaledConvolution::wider() {
  static const bool supported = __builtin_cpu_supports("avx512f");
  return supported;
}

void ScaledConvolution::convolvePlain(const Row& row, QRgb* out, int width) {
  for (int k = 0; k < width; ++k) {
    const pixman_fixed_t* w = row.weights + row.columnPhase[k] * row.area;
    const int* xs = row.columnTaps + std::size_t(k) * row.tapsX;
    int a = 0, r = 0, g = 0, b = 0;
    for (int i = 0; i < row.tapsY; ++i) {
      const QRgb* source = row.sources[i];
      for (int j = 0; j < row.tapsX; ++j) {
        const int f = w[i * row.tapsX + j];
        const QRgb p = source[xs[j]];
        a += int(p >> 24) * f, r += int((p >> 16) & 0xff) * f, g += int((p >> 8) & 0xff) * f, b += int(p & 0xff) * f;
      }
    }
    auto channel = [](int sum) { return QRgb(std::clamp((sum + 0x8000) >> 16, 0, 0xff)); };
    out[k] = channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
  }
}

__attribute__((target("sse4.1")))
void ScaledConvolution::convolveVectorised(const Row& row, QRgb* out, int first, int end) {
  const __m128i half = _mm_set1_epi32(0x8000);
  for (int k = first; k < end; ++k) {
    const pixman_fixed_t* w = row.weights + row.columnPhase[k] * row.area;
    const int* xs = row.columnTaps + std::size_t(k) * row.tapsX;
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < row.tapsY; ++i) {
      const QRgb* source = row.sources[i];
      for (int j = 0; j < row.tapsX; ++j) {
        const __m128i p = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(source[xs[j]])));
        sum = _mm_add_epi32(sum, _mm_mullo_epi32(p, _mm_set1_epi32(w[i * row.tapsX + j])));
      }
    }
    // Shifted down, then clamped to 0...255 by the two saturating packs.
    const __m128i shifted = _mm_srai_epi32(_mm_add_epi32(sum, half), 16);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(shifted, shifted), _mm_setzero_si128());
    out[k] = QRgb(_mm_cvtsi128_si32(packed));
  }
}

__attribute__((target("avx2")))
void ScaledConvolution::convolveWide(const Row& row, QRgb* out, int width) {
  const __m256i half = _mm256_set1_epi32(0x8000);
  int k = 0;
  for (; k + 1 < width; k += 2) {
    const pixman_fixed_t* w0 = row.weights + row.columnPhase[k] * row.area;
    const pixman_fixed_t* w1 = row.weights + row.columnPhase[k + 1] * row.area;
    const int* xs0 = row.columnTaps + std::size_t(k) * row.tapsX;
    const int* xs1 = xs0 + row.tapsX;
    __m256i sum = _mm256_setzero_si256();
    for (int i = 0; i < row.tapsY; ++i) {
      const QRgb* source = row.sources[i];
      for (int j = 0; j < row.tapsX; ++j) {
        const __m256i p = _mm256_cvtepu8_epi32(_mm_set_epi32(0, 0, int(source[xs1[j]]), int(source[xs0[j]])));
        const __m256i f = _mm256_set_m128i(_mm_set1_epi32(w1[i * row.tapsX + j]), _mm_set1_epi32(w0[i * row.tapsX + j]));
        sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(p, f));
      }
    }
    const __m256i shifted = _mm256_srai_epi32(_mm256_add_epi32(sum, half), 16);
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(shifted, shifted), _mm256_setzero_si256());
    out[k] = QRgb(_mm_cvtsi128_si32(_mm256_castsi256_si128(packed)));
    out[k + 1] = QRgb(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
  }
  convolveVectorised(row, out, k, width);
}

__attribute__((target("avx512f")))
void ScaledConvolution::convolveWider(const Row& row, QRgb* out, int width) {
  const __m512i half = _mm512_set1_epi32(0x8000);
  const __m512i quarters = _mm512_set_epi32(3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
  const int tx = row.tapsX;
  int k = 0;
  for (; k + 3 < width; k += 4) {
    const pixman_fixed_t* w0 = row.weights + row.columnPhase[k] * row.area;
    const pixman_fixed_t* w1 = row.weights + row.columnPhase[k + 1] * row.area;
    const pixman_fixed_t* w2 = row.weights + row.columnPhase[k + 2] * row.area;
    const pixman_fixed_t* w3 = row.weights + row.columnPhase[k + 3] * row.area;
    const int* xs = row.columnTaps + std::size_t(k) * tx;
    __m512i sum = _mm512_setzero_si512();
    for (int i = 0; i < row.tapsY; ++i) {
      const QRgb* source = row.sources[i];
      for (int j = 0, at = i * tx; j < tx; ++j, ++at) {
        const __m512i p = _mm512_cvtepu8_epi32(_mm_set_epi32(int(source[xs[3 * tx + j]]), int(source[xs[2 * tx + j]]),
                                                             int(source[xs[tx + j]]), int(source[xs[j]])));
        const __m512i f = _mm512_permutexvar_epi32(
            quarters, _mm512_castsi128_si512(_mm_set_epi32(w3[at], w2[at], w1[at], w0[at])));
        sum = _mm512_add_epi32(sum, _mm512_mullo_epi32(p, f));
      }
    }
    const __m512i shifted =
        _mm512_max_epi32(_mm512_srai_epi32(_mm512_add_epi32(sum, half), 16), _mm512_setzero_si512());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm512_cvtusepi32_epi8(shifted));
  }
  convolveVectorised(row, out, k, width);
}

}  // namespace pictavo::SceneRaster
