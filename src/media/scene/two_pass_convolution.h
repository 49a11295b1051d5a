#pragma once

#include <QImage>
#include <QRect>

#include <pixman.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <immintrin.h>

namespace pictavo::SceneRaster {

// The same scaled convolution as two passes: each source row the output needs is filtered across once (its taps
// in x) into a row of 16-bit fixed-point channels, then each output pixel sums the filtered rows (its taps in y). A
// few taps a pixel instead of taps x taps; the weights are pixman's, so pixels differ from the exact ones by
// rounding only.
class TwoPassConvolution {
 public:
  TwoPassConvolution(const QImage& input, const pixman_transform_t& transform,
                     const std::vector<pixman_fixed_t>& params, QRect clip);

  // Only a scale and a move that keep the picture's way up: rows are then read in order.
  static bool handles(const pixman_transform_t& t, const std::vector<pixman_fixed_t>& params);
  bool valid() const { return valid_; }

  void rows(uchar* target, qsizetype stride, int first, int end) const;

 private:
  static bool wide();

  static std::int16_t fixedWeight(pixman_fixed_t w);
  static std::int16_t fixedChannel(float v);

  void acrossPlain(const QRgb* source, std::int16_t* row) const;

  // Columns whose taps all lie inside the row in fixed point from one load, the rest in floats.
  __attribute__((target("avx2,fma"))) void acrossWide(const QRgb* source, std::int16_t* row) const;

  __attribute__((target("avx2"))) __m256i pairSums(const QRgb* source, int k, __m256i evenPairs,
                                                   __m256i oddPairs) const;

  // Each output pixel from one load of the eight pixels at its first tap, their channels paired with pmaddwd; two
  // output pixels a step. Weights beyond the taps are zero.
  __attribute__((target("avx2,fma"))) void acrossFixed(const QRgb* source, std::int16_t* row, int first,
                                                       int end) const;

  // At most six taps (Lanczos magnifying, a box over a mildly shrunk picture): the four pixels at each column's first
  // tap fill half a register (and the next two another), each pair of taps weighed by pmaddwd in the same half, so no
  // halves are added across. Four output pixels a step.
  template <bool sixTaps>
  __attribute__((target("avx2,fma"))) void acrossFixedPaired(const QRgb* source, std::int16_t* row, int first,
                                                             int end) const;

  // Two output pixels a register, their four channels (in memory order) in each half.
  __attribute__((target("avx2,fma"))) void acrossFloats(const QRgb* source, std::int16_t* row, int first,
                                                        int end) const;

  // At most eight taps: each filtered row times its weight by pmulhrsw, summed in 16 bits, 32 channels at a time;
  // each product is rounded to 1/32 of a level, so the sum stays within an eighth of a level of the exact one.
  // Returns how many channels it did.
  __attribute__((target("avx2"))) std::size_t downShort(const std::int16_t* const* filtered,
                                                        const std::int16_t* weights, uchar* out) const;

  // Sixteen channels (four pixels) at a time, the rows taken in pairs for pmaddwd; rounded to nearest and narrowed
  // with saturation as the exact path clamps. Returns how many channels it did.
  __attribute__((target("avx2,fma"))) std::size_t downWide(const std::int16_t* const* filtered,
                                                           const std::int16_t* weights, uchar* out) const;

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

}  // namespace pictavo::SceneRaster
