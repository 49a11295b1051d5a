#pragma once

// Annotations the tests of the renderer and of the canvases draw.

#include <QPointF>

#include <cmath>
#include <vector>

namespace pictavo::testsupport {

// A winding scribble of `count` points that crosses itself, within (20, 20) … (380, 280) of a 400 × 300 picture.
inline std::vector<QPointF> scribble(int count) {
  std::vector<QPointF> points;
  points.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const double t = i * 0.013;
    points.emplace_back(200 + 170 * std::sin(3 * t) * std::cos(0.7 * t), 150 + 120 * std::sin(2 * t + 0.4));
  }
  return points;
}

}  // namespace pictavo::testsupport
