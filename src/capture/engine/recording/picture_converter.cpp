#include "capture/engine/recording/picture_converter.h"

#include "capture/engine/recording/yuv420_conversion.h"

#include <algorithm>

#if defined(__x86_64__)
#include "capture/engine/recording/yuv420_avx2.h"
#endif

namespace pictavo {

namespace {

void convertRowPairPlain(const std::uint8_t* top, const std::uint8_t* bottom, int from, int width,
                         std::uint8_t* yTop, std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v) {
  using namespace Bt709VideoRange;
  for (int x = from; x < width; ++x) {
    const int b0 = top[4 * x], g0 = top[4 * x + 1], r0 = top[4 * x + 2];
    const int b1 = bottom[4 * x], g1 = bottom[4 * x + 1], r1 = bottom[4 * x + 2];
    yTop[x] = std::uint8_t(((yr * r0 + yg * g0 + yb * b0 + half) >> shift) + 16);
    yBottom[x] = std::uint8_t(((yr * r1 + yg * g1 + yb * b1 + half) >> shift) + 16);
  }
  for (int x = from / 2; x < width / 2; ++x) {
    const std::uint8_t* a = top + 8 * x;
    const std::uint8_t* c = bottom + 8 * x;
    // Sums of the 2x2 block: four times the mean, taken out by two more bits of shift.
    const int b = a[0] + a[4] + c[0] + c[4];
    const int g = a[1] + a[5] + c[1] + c[5];
    const int r = a[2] + a[6] + c[2] + c[6];
    u[x] = std::uint8_t(((ur * r + ug * g + ub * b + (half << 2)) >> (shift + 2)) + 128);
    v[x] = std::uint8_t(((vr * r + vg * g + vb * b + (half << 2)) >> (shift + 2)) + 128);
  }
}

#if defined(__x86_64__)
// Sixteen pixels' terms to their eight pairs' chroma.
__attribute__((target("avx2"), always_inline)) inline __m256i chroma8Pairs(__m256i a, __m256i b) {
  using namespace Bt709VideoRange;
  return _mm256_add_epi32(
      _mm256_srai_epi32(_mm256_add_epi32(yuv420avx2::pairSums(a, b), _mm256_set1_epi32(half << 2)), shift + 2),
      _mm256_set1_epi32(128));
}

// Sixteen pixels of each row a step, with the plain loop's integer sums (so its bytes): the compiler does not
// vectorise that loop over three interleaved bytes, which costs four times this on a 4K frame. Returns the pixels done.
__attribute__((target("avx2"))) int convertRowPairAvx2(const std::uint8_t* top, const std::uint8_t* bottom,
                                                       int width, std::uint8_t* yTop, std::uint8_t* yBottom,
                                                       std::uint8_t* u, std::uint8_t* v) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ky = yuv420avx2::lumaWeights(), ku = yuv420avx2::uWeights(), kv = yuv420avx2::vWeights();
  const __m256i gather = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * x));
    const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * x + 32));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * x));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * x + 32));
    const __m256i t0l = _mm256_unpacklo_epi8(t0, zero), t0h = _mm256_unpackhi_epi8(t0, zero);
    const __m256i t1l = _mm256_unpacklo_epi8(t1, zero), t1h = _mm256_unpackhi_epi8(t1, zero);
    const __m256i b0l = _mm256_unpacklo_epi8(b0, zero), b0h = _mm256_unpackhi_epi8(b0, zero);
    const __m256i b1l = _mm256_unpacklo_epi8(b1, zero), b1h = _mm256_unpackhi_epi8(b1, zero);
    // 16-bit luma of both rows, each in pixel order, then bytes: top's sixteen, bottom's sixteen.
    const __m256i yt = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(yuv420avx2::luma8(t0l, t0h, ky), yuv420avx2::luma8(t1l, t1h, ky)), 0xD8);
    const __m256i yb16 = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(yuv420avx2::luma8(b0l, b0h, ky), yuv420avx2::luma8(b1l, b1h, ky)), 0xD8);
    const __m256i ys = _mm256_permute4x64_epi64(_mm256_packus_epi16(yt, yb16), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(yTop + x), _mm256_castsi256_si128(ys));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(yBottom + x), _mm256_extracti128_si256(ys, 1));
    // The two rows' channels summed (at most 510 each), so each pair's four pixels come to one sum.
    const __m256i s0l = _mm256_add_epi16(t0l, b0l), s0h = _mm256_add_epi16(t0h, b0h);
    const __m256i s1l = _mm256_add_epi16(t1l, b1l), s1h = _mm256_add_epi16(t1h, b1h);
    const __m256i us = chroma8Pairs(yuv420avx2::chroma8(s0l, s0h, ku), yuv420avx2::chroma8(s1l, s1h, ku));
    const __m256i vs = chroma8Pairs(yuv420avx2::chroma8(s0l, s0h, kv), yuv420avx2::chroma8(s1l, s1h, kv));
    // 16-bit U0-3 V0-3 | U4-7 V4-7, then bytes, then the dwords gathered: U0-7 V0-7.
    const __m256i uv = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_packs_epi32(us, vs), zero), gather);
    const __m128i uv128 = _mm256_castsi256_si128(uv);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), uv128);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_srli_si128(uv128, 8));
  }
  return x;
}
#endif

}  // namespace

void PictureConverter::convertRowPair(const std::uint8_t* top, const std::uint8_t* bottom, int width,
                                      std::uint8_t* yTop, std::uint8_t* yBottom, std::uint8_t* u,
                                      std::uint8_t* v) {
  int done = 0;
#if defined(__x86_64__)
  if (yuv420avx2::available()) done = convertRowPairAvx2(top, bottom, width, yTop, yBottom, u, v);
#endif
  convertRowPairPlain(top, bottom, done, width, yTop, yBottom, u, v);
}

PictureConverter::PictureConverter(int threads) {
  for (int i = 1; i < std::max(threads, 1); ++i) workers_.emplace_back([this, i] { work(i); });
}

PictureConverter::~PictureConverter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void PictureConverter::work(int index) {
  std::uint64_t seen = 0;
  while (true) {
    std::function<void(int)> job;
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      job = job_;
    }
    job(index);
    std::lock_guard lock(mutex_);
    if (--pending_ == 0) done_.notify_one();
  }
}

void PictureConverter::convert(const std::uint8_t* bgrx, int stride, int width, int height, const Planes& out) {
  const int pairs = height / 2;
  const int parts = int(workers_.size()) + 1;
  auto band = [=](int index) {
    for (int pair = pairs * index / parts; pair < pairs * (index + 1) / parts; ++pair) {
      const std::uint8_t* top = bgrx + std::ptrdiff_t(2 * pair) * stride;
      convertRowPair(top, top + stride, width, out.data[0] + std::ptrdiff_t(2 * pair) * out.stride[0],
                     out.data[0] + std::ptrdiff_t(2 * pair + 1) * out.stride[0],
                     out.data[1] + std::ptrdiff_t(pair) * out.stride[1],
                     out.data[2] + std::ptrdiff_t(pair) * out.stride[2]);
    }
  };
  if (workers_.empty()) return band(0);
  {
    std::lock_guard lock(mutex_);
    job_ = band;
    pending_ = int(workers_.size());
    ++generation_;
  }
  start_.notify_all();
  band(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return pending_ == 0; });
  job_ = nullptr;
}

}  // namespace pictavo
