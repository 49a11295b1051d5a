#include "media/scene/scene_raster.h"

#include "annotate/gaussian_blur.h"
#include "media/scene/channel_pairs.h"
#include "media/scene/scaled_bilinear.h"
#include "platform/dispatch/usable_cores.h"

#include <QThreadPool>

#include <pixman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <immintrin.h>

namespace pictavo::SceneRaster {

namespace {

struct PixmanImageDeleter {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

PixmanImage wrapRaster(const QImage& image) {
  // Pixman never writes to a source; the cast only meets its signature.
  auto* bits = reinterpret_cast<uint32_t*>(const_cast<uchar*>(image.constBits()));
  return PixmanImage(pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width(), image.height(), bits,
                                              int(image.bytesPerLine())));
}

// A filter as pixman takes it: its kind and, for a separable convolution, the parameters (kept per thread for the
// last scale, as a moving camera changes it only now and then).
struct RasterFilter {
  pixman_filter_t kind = PIXMAN_FILTER_BILINEAR;
  const std::vector<pixman_fixed_t>* params = nullptr;
};

// Separable convolution parameters: Lanczos-3 interpolation, or a box over each destination pixel's footprint
// when shrinking so that no source pixel is skipped.
RasterFilter rasterFilter(Filter filter, const QTransform& inverse) {
  if (filter == Filter::bilinear) return {};
  const double dx = std::hypot(inverse.m11(), inverse.m12());
  const double dy = std::hypot(inverse.m21(), inverse.m22());
  const bool lanczos = filter == Filter::lanczos;
  if (!lanczos && dx <= 1 && dy <= 1) return {};
  struct Made {
    double dx = -1, dy = -1;
    bool lanczos = false;
    std::vector<pixman_fixed_t> params;
  };
  // The last few, most recent first: a blurred frame drawn a band of rows at a time goes through its moments'
  // scales in turn for every band.
  thread_local std::deque<Made> made;
  const auto found = std::find_if(made.begin(), made.end(), [&](const Made& m) {
    return m.dx == dx && m.dy == dy && m.lanczos == lanczos;
  });
  if (found != made.end()) return {PIXMAN_FILTER_SEPARABLE_CONVOLUTION, &found->params};
  {
    const auto reconstruct = lanczos ? PIXMAN_KERNEL_LANCZOS3 : PIXMAN_KERNEL_LINEAR;
    const auto sampleX = dx > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
    const auto sampleY = dy > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
    int count = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(std::max(dx, 1.0)), pixman_double_to_fixed(std::max(dy, 1.0)), reconstruct,
        reconstruct, sampleX, sampleY, 5, 5);
    if (!params) return {};
    constexpr std::size_t kept = 24;
    if (made.size() == kept) made.pop_back();
    made.push_front({dx, dy, lanczos, std::vector<pixman_fixed_t>(params, params + count)});
    free(params);
  }
  return {PIXMAN_FILTER_SEPARABLE_CONVOLUTION, &made.front().params};
}

thread_local int ownThreadDepth = 0;

// Threads a picture's rows are split among: the processor cores this process may run on, at most eight, and one
// for pictures too small to be worth it or on a thread that draws one of several frames at once.
int bandCount(int rows, std::int64_t pixels) {
  constexpr std::int64_t smallest = 256 * 1024;
  if (pixels < smallest || ownThreadDepth > 0) return 1;
  return std::clamp(std::min(usableCores(), rows / 16), 1, 8);
}

// Threads kept for the bands: starting threads for every raster operation cost about as much as the preview's
// drawing. Never destroyed, so that no band is left waiting on a pool that went at exit.
QThreadPool& bandThreads() {
  static QThreadPool* const pool = [] {
    auto* made = new QThreadPool;
    made->setMaxThreadCount(7);
    made->setExpiryTimeout(-1);
    return made;
  }();
  return *pool;
}

// Runs `work(i)` for each part i of [0, parts) on the band threads and the calling thread, which takes any part no
// thread has started yet rather than wait for a busy core to run it.
template <typename Work>
void inParts(int parts, const Work& work) {
  if (parts <= 1) {
    if (parts == 1) work(0);
    return;
  }
  // Shared with the helpers: one that starts after the last part was taken returns without touching `work`.
  struct Progress {
    std::atomic<int> next{0}, done{0};
  };
  const auto progress = std::make_shared<Progress>();
  auto runParts = [progress, &work, parts] {
    for (int i; (i = progress->next.fetch_add(1)) < parts;) {
      work(i);
      if (progress->done.fetch_add(1) + 1 == parts) progress->done.notify_all();
    }
  };
  for (int i = 1; i < parts; ++i) bandThreads().start(runParts);
  runParts();
  for (int done; (done = progress->done.load()) < parts;) progress->done.wait(done);
}

// Runs `work(first, end)` over bands of rows [0, rows). Every pixel of the scene's raster operations depends only on
// its own position, so a band gives the same pixels as the whole.
template <typename Work>
void inBands(int rows, std::int64_t pixels, const Work& work) {
  const int bands = bandCount(rows, pixels);
  if (bands <= 1) {
    work(0, rows);
    return;
  }
  inParts(bands, [&](int i) { work(rows * i / bands, rows * (i + 1) / bands); });
}

// pixman's separable convolution with extended edges, for a transform that only scales and moves, written out with
// the same integer arithmetic (so the same pixels): each column's taps and each phase pair's weights are worked out
// once per picture instead of once per pixel. Fills rows [first, end) of `clip`.
class ScaledConvolution {
 public:
  ScaledConvolution(const QImage& input, const pixman_transform_t& transform, const std::vector<pixman_fixed_t>& params,
                    QRect clip)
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

  // Only a scale and a move, with room for the taps on the stack.
  static bool handles(const pixman_transform_t& t, const std::vector<pixman_fixed_t>& params) {
    return t.matrix[0][1] == 0 && t.matrix[1][0] == 0 && t.matrix[2][0] == 0 && t.matrix[2][1] == 0 &&
           t.matrix[2][2] == pixman_fixed_1 && params.size() >= 4 && pixman_fixed_to_int(params[1]) <= 32;
  }
  bool valid() const { return valid_; }

  void rows(uchar* target, qsizetype stride, int first, int end) const {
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

 private:
  struct Row {
    const QRgb* const* sources;
    const pixman_fixed_t* weights;  // of the row's phase
    const int* columnPhase;
    const int* columnTaps;
    int tapsX, tapsY, area;
  };

  static bool vectorised() {
    static const bool supported = __builtin_cpu_supports("sse4.1");
    return supported;
  }
  static bool wide() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
  }
  static bool wider() {
    static const bool supported = __builtin_cpu_supports("avx512f");
    return supported;
  }

  static void convolvePlain(const Row& row, QRgb* out, int width) {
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

  // The same sums with the four channels of a pixel in one register.
  __attribute__((target("sse4.1"))) static void convolveVectorised(const Row& row, QRgb* out, int first, int end) {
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

  // Two pixels at a time, each in one half of an AVX2 register.
  __attribute__((target("avx2"))) static void convolveWide(const Row& row, QRgb* out, int width) {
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

  // Four pixels at a time, each in a quarter of an AVX-512 register. Clamping below at zero, then narrowing with
  // unsigned saturation, gives the same 0...255 as the two saturating packs.
  __attribute__((target("avx512f"))) static void convolveWider(const Row& row, QRgb* out, int width) {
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

  const QImage& input_;
  pixman_transform_t transform_;
  QRect clip_;
  std::pair<int, int> taps_, phaseBits_;
  std::vector<pixman_fixed_t> weights_;
  std::vector<int> columnPhase_, columnTaps_;
  bool valid_ = false;
};

// The same scaled convolution as two passes: each source row the output needs is filtered across once (its taps
// in x) into a row of 16-bit fixed-point channels, then each output pixel sums the filtered rows (its taps in y). A
// few taps a pixel instead of taps x taps; the weights are pixman's, so pixels differ from the exact ones by
// rounding only.
class TwoPassConvolution {
 public:
  TwoPassConvolution(const QImage& input, const pixman_transform_t& transform,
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

  // Only a scale and a move that keep the picture's way up: rows are then read in order.
  static bool handles(const pixman_transform_t& t, const std::vector<pixman_fixed_t>& params) {
    return ScaledConvolution::handles(t, params) && t.matrix[0][0] > 0 && t.matrix[1][1] > 0;
  }
  bool valid() const { return valid_; }

  void rows(uchar* target, qsizetype stride, int first, int end) const {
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

 private:
  static bool wide() {
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
  }

  static std::int16_t fixedWeight(pixman_fixed_t w) {
    return std::int16_t(std::lround(w / double(1 << (16 - weightBits))));
  }
  static std::int16_t fixedChannel(float v) {
    return std::int16_t(std::clamp(std::lround(v * (1 << rowBits)), long(INT16_MIN), long(INT16_MAX)));
  }

  void acrossPlain(const QRgb* source, std::int16_t* row) const {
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

  // Columns whose taps all lie inside the row in fixed point from one load, the rest in floats.
  __attribute__((target("avx2,fma"))) void acrossWide(const QRgb* source, std::int16_t* row) const {
    if (columns_->insideEnd <= columns_->insideFirst) return acrossFloats(source, row, 0, clip_.width());
    acrossFloats(source, row, 0, columns_->insideFirst);
    if (tapsX_ <= 4) acrossFixedPaired<false>(source, row, columns_->insideFirst, columns_->insideEnd);
    else if (tapsX_ <= pairedTaps) acrossFixedPaired<true>(source, row, columns_->insideFirst, columns_->insideEnd);
    else acrossFixed(source, row, columns_->insideFirst, columns_->insideEnd);
    acrossFloats(source, row, columns_->insideEnd, clip_.width());
  }

  __attribute__((target("avx2"))) __m256i pairSums(const QRgb* source, int k, __m256i evenPairs,
                                                   __m256i oddPairs) const {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + columns_->first[std::size_t(k)]));
    const auto* w = reinterpret_cast<const __m256i*>(columns_->pairWeights.data() + std::size_t(columns_->phase[std::size_t(k)]) * 32);
    return _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(p, evenPairs), _mm256_loadu_si256(w)),
                            _mm256_madd_epi16(_mm256_shuffle_epi8(p, oddPairs), _mm256_loadu_si256(w + 1)));
  }

  // Each output pixel from one load of the eight pixels at its first tap, their channels paired with pmaddwd; two
  // output pixels a step. Weights beyond the taps are zero.
  __attribute__((target("avx2,fma"))) void acrossFixed(const QRgb* source, std::int16_t* row, int first,
                                                       int end) const {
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

  // At most six taps (Lanczos magnifying, a box over a mildly shrunk picture): the four pixels at each column's first
  // tap fill half a register (and the next two another), each pair of taps weighed by pmaddwd in the same half, so no
  // halves are added across. Four output pixels a step.
  template <bool sixTaps>
  __attribute__((target("avx2,fma"))) void acrossFixedPaired(const QRgb* source, std::int16_t* row, int first,
                                                             int end) const {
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

  // Two output pixels a register, their four channels (in memory order) in each half.
  __attribute__((target("avx2,fma"))) void acrossFloats(const QRgb* source, std::int16_t* row, int first,
                                                        int end) const {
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

  // At most eight taps: each filtered row times its weight by pmulhrsw, summed in 16 bits, 32 channels at a time;
  // each product is rounded to 1/32 of a level, so the sum stays within an eighth of a level of the exact one.
  // Returns how many channels it did.
  __attribute__((target("avx2"))) std::size_t downShort(const std::int16_t* const* filtered,
                                                        const std::int16_t* weights, uchar* out) const {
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

  // Sixteen channels (four pixels) at a time, the rows taken in pairs for pmaddwd; rounded to nearest and narrowed
  // with saturation as the exact path clamps. Returns how many channels it did.
  __attribute__((target("avx2,fma"))) std::size_t downWide(const std::int16_t* const* filtered,
                                                           const std::int16_t* weights, uchar* out) const {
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

  const QImage& input_;
  pixman_transform_t transform_;
  QRect clip_;
  int tapsX_ = 0, tapsY_ = 0, phaseBitsX_ = 0, phaseBitsY_ = 0;
  const pixman_fixed_t* yParams_ = nullptr;
  // The fixed-point across pass: weights in 14 bits (a weight of 1 fits pmaddwd's signed 16), each column's first tap
  // and phase, and the run of columns whose eight pixels from the first tap are all inside the row.
  // Filtered rows hold each channel with rowBits below the point: Lanczos's overshoot stays well inside 16 bits.
  static constexpr int fixedTaps = 8, pairedTaps = 6, weightBits = 14, rowBits = 6;
  struct ColumnsKey {
    pixman_fixed_t x = 0, step = 0;
    int width = 0, inputWidth = 0, taps = 0, phaseBits = 0;
    std::vector<pixman_fixed_t> params;
    bool operator==(const ColumnsKey&) const = default;
  };
  struct Columns {
    ColumnsKey key;
    std::vector<int> taps;
    std::vector<float> weights;
    std::vector<int> first, phase;
    std::vector<std::int16_t> pairWeights;
    // With at most six taps, each column's weights for its taps 0-1, 2-3 and 4-5, paired for each channel.
    std::array<std::vector<std::int16_t>, 3> tapPairs;
    int insideFirst = 0, insideEnd = 0;
  };
  std::shared_ptr<const Columns> columns_;
  bool valid_ = false;
};

// The rounded means (sum + n/2) / n of `count` sums of n samples each.
void meanBytes(const std::uint32_t* sums, uchar* out, std::size_t count, std::uint32_t n) {
  for (std::size_t x = 0; x < count; ++x) out[x] = uchar((sums[x] + n / 2) / n);
}

// Sixteen at a time in floats, as meanBytes() below; returns how many it did.
__attribute__((target("avx2"))) std::size_t meanBytesWide(const std::uint16_t* sums, uchar* out, std::size_t count,
                                                          float bias, float reciprocal) {
  const __m256 b = _mm256_set1_ps(bias), r = _mm256_set1_ps(reciprocal);
  auto means = [&](const std::uint16_t* at) __attribute__((target("avx2"))) {
    const __m256i wide = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(wide), b), r));
  };
  std::size_t x = 0;
  for (; x + 16 <= count; x += 16) {
    // The packs work within halves: the words put in order between them.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(means(sums + x), means(sums + x + 8)), 0xd8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
  }
  return x;
}

// The same for at most 257 samples, as floor((sum + n/2 + 1/2) / n) in floats, which vectorises where a division or
// a table look-up per byte does not: the true quotient's fraction stays 1/(2n) away from a whole number, far beyond
// a float's error, so every sum of every such n gives the integer quotient.
void meanBytes(const std::uint16_t* sums, uchar* out, std::size_t count, std::uint32_t n) {
  static const bool wide = __builtin_cpu_supports("avx2");
  const float bias = float(n / 2) + 0.5f, reciprocal = 1.0f / float(n);
  std::size_t x = wide ? meanBytesWide(sums, out, count, bias, reciprocal) : 0;
  for (; x < count; ++x) out[x] = uchar(int((float(sums[x]) + bias) * reciprocal));
}

// Sums a band of rows in lanes narrow enough for the compiler to vectorise: 16 bits hold 257 samples of 255.
template <typename Lane>
void averageRows(const std::vector<QImage>& pixels, std::uint32_t n, uchar* out, qsizetype stride, int width,
                 int first, int end) {
  const std::size_t bytes = std::size_t(width) * 4;
  std::vector<Lane> sums(bytes);
  for (int y = first; y < end; ++y) {
    std::fill(sums.begin(), sums.end(), Lane(0));
    for (const QImage& image : pixels) {
      const uchar* row = image.constScanLine(y);
      for (std::size_t x = 0; x < bytes; ++x) sums[x] = Lane(sums[x] + row[x]);
    }
    meanBytes(sums.data(), out + stride * y, bytes, n);
  }
}

}  // namespace

QImage premultiplied(const QImage& image) {
  if (image.format() == QImage::Format_ARGB32_Premultiplied) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void draw(QImage& destination, const QImage& source, const Placement& placement, QRect clip) {
  clip &= destination.rect();
  if (clip.isEmpty()) return;
  // What replacing with nothing leaves.
  auto cleared = [&] {
    if (placement.blend != Blend::replace) return;
    for (int y = clip.top(); y <= clip.bottom(); ++y)
      std::fill_n(reinterpret_cast<QRgb*>(destination.scanLine(y)) + clip.x(), clip.width(), QRgb(0));
  };
  if (source.isNull() || placement.opacity <= 0) return cleared();
  bool invertible = false;
  const QTransform inverse = placement.transform.inverted(&invertible);
  if (!invertible) return cleared();
  const QImage input = premultiplied(source);
  pixman_f_transform f;
  f.m[0][0] = inverse.m11(), f.m[0][1] = inverse.m21(), f.m[0][2] = inverse.dx();
  f.m[1][0] = inverse.m12(), f.m[1][1] = inverse.m22(), f.m[1][2] = inverse.dy();
  f.m[2][0] = 0, f.m[2][1] = 0, f.m[2][2] = 1;
  pixman_transform_t fixed;
  if (!pixman_transform_from_pixman_f_transform(&fixed, &f)) return cleared();
  // Moved in fixed point, where each row's sample position is the whole picture's exactly.
  for (int i = 0; i < 2; ++i)
    fixed.matrix[i][2] = pixman_fixed_t(std::int64_t(fixed.matrix[i][2]) +
                                        std::int64_t(fixed.matrix[i][1]) * placement.firstRow);
  const RasterFilter filter = rasterFilter(placement.filter, inverse);
  const pixman_color_t alpha{0, 0, 0, uint16_t(std::lround(std::clamp(placement.opacity, 0.0, 1.0) * 0xffff))};
  const pixman_op_t operation = placement.blend == Blend::add       ? PIXMAN_OP_ADD
                                : placement.blend == Blend::replace ? PIXMAN_OP_SRC
                                                                    : PIXMAN_OP_OVER;
  auto* target = reinterpret_cast<uint32_t*>(destination.bits());
  const int targetStride = int(destination.bytesPerLine());
  if (filter.params && placement.edges == Edges::extended && placement.blend == Blend::replace &&
      placement.opacity >= 1 && placement.precision == Precision::fast &&
      TwoPassConvolution::handles(fixed, *filter.params)) {
    const TwoPassConvolution convolution(input, fixed, *filter.params, clip);
    if (convolution.valid()) {
      inBands(clip.height(), std::int64_t(clip.width()) * clip.height(),
              [&](int first, int end) { convolution.rows(reinterpret_cast<uchar*>(target), targetStride, first, end); });
      return;
    }
  }
  if (filter.params && placement.edges == Edges::extended && placement.blend == Blend::replace &&
      placement.opacity >= 1 && ScaledConvolution::handles(fixed, *filter.params)) {
    const ScaledConvolution convolution(input, fixed, *filter.params, clip);
    if (convolution.valid()) {
      inBands(clip.height(), std::int64_t(clip.width()) * clip.height(),
              [&](int first, int end) { convolution.rows(reinterpret_cast<uchar*>(target), targetStride, first, end); });
      return;
    }
  }
  if (!filter.params && filter.kind == PIXMAN_FILTER_BILINEAR && placement.edges == Edges::extended &&
      placement.blend == Blend::replace && placement.opacity >= 1 && placement.precision == Precision::fast &&
      ScaledBilinear::handles(fixed)) {
    const ScaledBilinear bilinear(input, fixed, clip);
    if (bilinear.valid()) {
      inBands(clip.height(), std::int64_t(clip.width()) * clip.height(),
              [&](int first, int end) { bilinear.rows(reinterpret_cast<uchar*>(target), targetStride, first, end); });
      return;
    }
  }
  // Each band wraps the pictures anew: pixman updates an image's state while compositing with it.
  inBands(clip.height(), std::int64_t(clip.width()) * clip.height(), [&](int first, int end) {
    if (first >= end) return;
    PixmanImage src = wrapRaster(input);
    PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, destination.width(), destination.height(), target,
                                             targetStride));
    if (!src || !dst) return;
    pixman_image_set_transform(src.get(), &fixed);
    pixman_image_set_repeat(src.get(),
                            placement.edges == Edges::extended ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
    if (filter.params)
      pixman_image_set_filter(src.get(), filter.kind, filter.params->data(), int(filter.params->size()));
    else
      pixman_image_set_filter(src.get(), filter.kind, nullptr, 0);
    PixmanImage mask;
    if (placement.opacity < 1) mask.reset(pixman_image_create_solid_fill(&alpha));
    const int y = clip.y() + first;
    pixman_image_composite32(operation, src.get(), mask.get(), dst.get(),
                             clip.x(), y, 0, 0, clip.x(), y, clip.width(), end - first);
  });
}

bool opaque(const QImage& image) {
  if (!image.hasAlphaChannel()) return true;
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) return false;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // Eight lanes so that the compiler can use vectors.
    QRgb lanes[8] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    const int width = image.width();
    int x = 0;
    for (; x + 8 <= width; x += 8)
      for (int k = 0; k < 8; ++k) lanes[k] &= row[x + k];
    for (; x < width; ++x) lanes[0] &= row[x];
    QRgb all = ~0u;
    for (QRgb lane : lanes) all &= lane;
    if (qAlpha(all) != 0xff) return false;
  }
  return true;
}

OwnThreadOnly::OwnThreadOnly() { ++ownThreadDepth; }
OwnThreadOnly::~OwnThreadOnly() { --ownThreadDepth; }

bool drawsAlone() { return ownThreadDepth > 0 || usableCores() == 1; }

void eachAlone(int count, const std::function<void(int)>& work) {
  if (drawsAlone()) {
    for (int i = 0; i < count; ++i) work(i);
    return;
  }
  inParts(count, [&](int i) {
    const OwnThreadOnly alone;
    work(i);
  });
}

QImage lanczosScaled(const QImage& source, QSize size) {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  if (source.isNull() || size.isEmpty()) return out;
  const QTransform scale = QTransform::fromScale(double(size.width()) / source.width(),
                                                 double(size.height()) / source.height());
  draw(out, source, {scale, Edges::extended, Filter::lanczos, 1}, out.rect());
  return out;
}

QImage average(const std::vector<QImage>& images) {
  if (images.empty()) return {};
  if (images.size() == 1) return images.front();
  const QImage& first = images.front();
  std::vector<QImage> pixels;
  for (const QImage& image : images)
    if (image.size() == first.size()) pixels.push_back(premultiplied(image));
  QImage out(first.size(), QImage::Format_ARGB32_Premultiplied);
  // Images of another size count in n but add nothing.
  const auto n = std::uint32_t(images.size());
  uchar* bits = out.bits();  // taken once: scanLine() would detach from every band's thread
  const qsizetype stride = out.bytesPerLine();
  inBands(out.height(), std::int64_t(out.width()) * out.height(), [&](int begin, int end) {
    if (n <= 257) averageRows<std::uint16_t>(pixels, n, bits, stride, out.width(), begin, end);
    else averageRows<std::uint32_t>(pixels, n, bits, stride, out.width(), begin, end);
  });
  return out;
}

void RunningMean::add(const QImage& image, const QImage& second) {
  const QImage pixels = premultiplied(image);
  const QImage other = second.isNull() ? QImage() : premultiplied(second);
  const std::size_t bytes = std::size_t(pixels.width()) * 4;
  if (count_ == 0 || pixels.size() != size_) {
    size_ = pixels.size(), count_ = 0;
    sums_.resize(bytes * std::size_t(pixels.height()));
  }
  // The first image of a run writes the sums rather than clearing them first: a frame's worth less memory traffic.
  const bool first = count_ == 0;
  count_ += other.isNull() ? 1 : 2;
  std::uint16_t* sums = sums_.data();
  inBands(pixels.height(), std::int64_t(pixels.width()) * pixels.height(), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uchar* row = pixels.constScanLine(y);
      std::uint16_t* sum = sums + bytes * std::size_t(y);
      if (!other.isNull()) {
        const uchar* more = other.constScanLine(y);
        if (first)
          for (std::size_t x = 0; x < bytes; ++x) sum[x] = std::uint16_t(row[x] + more[x]);
        else
          for (std::size_t x = 0; x < bytes; ++x) sum[x] = std::uint16_t(sum[x] + row[x] + more[x]);
      } else if (first) {
        std::copy_n(row, bytes, sum);
      } else {
        for (std::size_t x = 0; x < bytes; ++x) sum[x] = std::uint16_t(sum[x] + row[x]);
      }
    }
  });
}

QImage RunningMean::takeMeanWith(const QImage& last, QImage out) {
  const QImage pixels = premultiplied(last);
  if (pixels.isNull() || out.size() != pixels.size() || out.format() != QImage::Format_ARGB32_Premultiplied)
    return {};
  if (pixels.size() != size_) count_ = 0;
  const bool summed = count_ > 0;
  const std::uint32_t n = std::exchange(count_, 0) + 2;
  const std::size_t bytes = std::size_t(pixels.width()) * 4;
  const std::uint16_t* sums = sums_.data();
  uchar* bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  inBands(pixels.height(), std::int64_t(pixels.width()) * pixels.height(), [&](int begin, int end) {
    // A row's sums stay in the cache between the adding and the dividing.
    std::vector<std::uint16_t> row(bytes);
    for (int y = begin; y < end; ++y) {
      const uchar* more = pixels.constScanLine(y);
      uchar* mine = bits + stride * y;
      if (summed) {
        const std::uint16_t* sum = sums + bytes * std::size_t(y);
        for (std::size_t x = 0; x < bytes; ++x) row[x] = std::uint16_t(sum[x] + more[x] + mine[x]);
      } else {
        for (std::size_t x = 0; x < bytes; ++x) row[x] = std::uint16_t(more[x] + mine[x]);
      }
      meanBytes(row.data(), mine, bytes, n);
    }
  });
  return out;
}

QImage RunningMean::takeMean(QImage out) {
  if (count_ == 0) return {};
  if (out.size() != size_ || out.format() != QImage::Format_ARGB32_Premultiplied)
    out = QImage(size_, QImage::Format_ARGB32_Premultiplied);
  const std::uint32_t n = std::exchange(count_, 0);
  if (out.isNull()) return {};
  const std::size_t bytes = std::size_t(size_.width()) * 4;
  uchar* bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  inBands(size_.height(), std::int64_t(size_.width()) * size_.height(), [&](int first, int end) {
    for (int y = first; y < end; ++y) meanBytes(sums_.data() + bytes * std::size_t(y), bits + stride * y, bytes, n);
  });
  return out;
}

void blur(QImage& image, double sigma) {
  GaussianBlur::apply(image, sigma, bandCount(image.height(), std::int64_t(image.width()) * image.height()),
                      [](int parts, const std::function<void(int)>& work) { inParts(parts, work); });
}

void pixellate(QImage& image, QRect region, double cell, QPointF origin) {
  region &= image.rect();
  if (region.isEmpty() || !(cell >= 1)) return;
  image = premultiplied(image);
  // The pixel at the centre of a pixel's cell, kept inside the region.
  const auto centre = [cell](int v, double o, int low, int high) {
    const double c = o + (std::floor((v + 0.5 - o) / cell) + 0.5) * cell;
    return std::clamp(int(std::floor(c)), low, high);
  };
  std::vector<int> columns(std::size_t(region.width()));
  for (int x = region.left(); x <= region.right(); ++x)
    columns[std::size_t(x - region.left())] = centre(x, origin.x(), region.left(), region.right());
  // The rows of one cell all take its centre row, which lies among them: made once from that row as it was, before
  // any row of the cell is written.
  std::vector<QRgb> cellRow(std::size_t(region.width()));
  int madeFrom = -1;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    const int sy = centre(y, origin.y(), region.top(), region.bottom());
    if (sy != madeFrom) {
      const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(sy));
      for (std::size_t i = 0; i < columns.size(); ++i) cellRow[i] = from[columns[i]];
      madeFrom = sy;
    }
    std::copy(cellRow.begin(), cellRow.end(), reinterpret_cast<QRgb*>(image.scanLine(y)) + region.left());
  }
}

}  // namespace pictavo::SceneRaster
