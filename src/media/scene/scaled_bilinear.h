#pragma once

#include <QImage>
#include <QRect>

#include <pixman.h>

#include <cstdint>
#include <vector>

namespace pictavo::SceneRaster {

// Bilinear resampling with extended edges through a transform that only scales and moves (keeping the picture's
// way up), written over `clip`: pixman's sample positions and 7-bit weights in two passes, each source row filtered
// across once into 16-bit channels, then each output row mixed from the two filtered rows around it. Within a level
// of pixman's pixels, at a fraction of its time, as its general path fetches and weighs four pixels for each one
// drawn.
class ScaledBilinear {
 public:
  // `transform` maps destination pixels to source pixels, in pixman's fixed point; `input` is premultiplied ARGB32
  // and must outlive this.
  ScaledBilinear(const QImage& input, const pixman_transform_t& transform, QRect clip);

  static bool handles(const pixman_transform_t& transform);
  bool valid() const { return valid_; }

  // Fills rows [first, end) of the clip in `target`.
  void rows(uchar* target, qsizetype stride, int first, int end) const;

 private:
  // The two source rows an output row lies between, and the second one's weight.
  struct SourceRows {
    int upper, lower, weight;
  };
  SourceRows sourceRows(int y) const;
  void acrossSource(const QRgb* row, std::int16_t* out) const;
  void mixRows(const std::int16_t* upper, const std::int16_t* lower, int weight, QRgb* out) const;

  const QImage& input_;
  pixman_transform_t transform_;
  QRect clip_;
  // Each output column's left neighbour and its weights (128 - w, w) for both neighbours' channels, four times over
  // so that a column's weights load as one vector.
  std::vector<int> left_;
  std::vector<std::uint32_t> weights_;
  // Columns [0, inside_) have both neighbours inside the row.
  int inside_ = 0;
  bool valid_ = false;
};

}  // namespace pictavo::SceneRaster
