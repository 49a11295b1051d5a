#pragma once

#include <QImage>
#include <QRect>

#include <pixman.h>

#include <utility>
#include <vector>

namespace pictavo::SceneRaster {

// pixman's separable convolution with extended edges, for a transform that only scales and moves, written out with
// the same integer arithmetic (so the same pixels): each column's taps and each phase pair's weights are worked out
// once per picture instead of once per pixel. Fills rows [first, end) of `clip`.
class ScaledConvolution {
 public:
  ScaledConvolution(const QImage& input, const pixman_transform_t& transform, const std::vector<pixman_fixed_t>& params,
                    QRect clip);

  // Only a scale and a move, with room for the taps on the stack.
  static bool handles(const pixman_transform_t& t, const std::vector<pixman_fixed_t>& params);
  bool valid() const { return valid_; }

  void rows(uchar* target, qsizetype stride, int first, int end) const;

 private:
  struct Row {
    const QRgb* const* sources;
    const pixman_fixed_t* weights;  // of the row's phase
    const int* columnPhase;
    const int* columnTaps;
    int tapsX, tapsY, area;
  };

  static bool vectorised();
  static bool wide();
  static bool wider();

  static void convolvePlain(const Row& row, QRgb* out, int width);

  // The same sums with the four channels of a pixel in one register.
  __attribute__((target("sse4.1"))) static void convolveVectorised(const Row& row, QRgb* out, int first, int end);

  // Two pixels at a time, each in one half of an AVX2 register.
  __attribute__((target("avx2"))) static void convolveWide(const Row& row, QRgb* out, int width);

  // Four pixels at a time, each in a quarter of an AVX-512 register. Clamping below at zero, then narrowing with
  // unsigned saturation, gives the same 0...255 as the two saturating packs.
  __attribute__((target("avx512f"))) static void convolveWider(const Row& row, QRgb* out, int width);

  const QImage& input_;
  pixman_transform_t transform_;
  QRect clip_;
  std::pair<int, int> taps_, phaseBits_;
  std::vector<pixman_fixed_t> weights_;
  std::vector<int> columnPhase_, columnTaps_;
  bool valid_ = false;
};

}  // namespace pictavo::SceneRaster
