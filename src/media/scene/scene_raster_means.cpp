#include "media/scene/scene_raster.h"

#include "media/scene/scene_raster_bands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <immintrin.h>

namespace pictavo::SceneRaster {

namespace {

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

}  // namespace pictavo::SceneRaster
