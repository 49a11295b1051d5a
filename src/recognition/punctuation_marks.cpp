#include "recognition/punctuation_marks.h"

#include <algorithm>
#include <vector>

namespace pictavo::PunctuationMarks {

namespace {

// The largest a dot of a terminal's bitmap fonts is, in the font's pixels.
constexpr int largestDot = 4;

// The font's pixels in `box`, read at their middles in the page made taller.
struct Pixels {
  int columns = 0, rows = 0;
  std::vector<bool> ink;
  bool at(int x, int y) const { return ink[std::size_t(y * columns + x)]; }
};

Pixels fontPixels(const QImage& page, const QRect& box, int scale) {
  const QRect inside = box & page.rect();
  Pixels pixels{std::max(0, inside.width()), std::max(0, inside.height() / scale), {}};
  pixels.ink.resize(std::size_t(pixels.columns * pixels.rows));
  for (int y = 0; y < pixels.rows; ++y)
    for (int x = 0; x < pixels.columns; ++x)
      pixels.ink[std::size_t(y * pixels.columns + x)] =
          page.constScanLine(inside.top() + y * scale + scale / 2)[inside.left() + x] < 128;
  return pixels;
}

// The bounds of each blot of ink touching itself (corners too), in reading order of their first pixels.
std::vector<QRect> blots(const Pixels& pixels) {
  std::vector<bool> seen(pixels.ink.size(), false);
  std::vector<QRect> found;
  for (int start = 0; start < pixels.columns * pixels.rows; ++start) {
    if (!pixels.ink[std::size_t(start)] || seen[std::size_t(start)]) continue;
    QRect bounds;
    std::vector<int> pending{start};
    seen[std::size_t(start)] = true;
    while (!pending.empty()) {
      const int at = pending.back();
      pending.pop_back();
      const int x = at % pixels.columns, y = at / pixels.columns;
      bounds |= QRect(x, y, 1, 1);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= pixels.columns || ny >= pixels.rows) continue;
          const int next = ny * pixels.columns + nx;
          if (!pixels.ink[std::size_t(next)] || seen[std::size_t(next)]) continue;
          seen[std::size_t(next)] = true;
          pending.push_back(next);
        }
    }
    found.push_back(bounds);
  }
  return found;
}

// A small blot the same mirrored left to right.
bool isDot(const Pixels& pixels, const QRect& blot) {
  if (blot.width() > largestDot || blot.height() > largestDot) return false;
  for (int y = blot.top(); y <= blot.bottom(); ++y)
    for (int x = blot.left(); x <= blot.right(); ++x)
      if (pixels.at(x, y) != pixels.at(blot.left() + blot.right() - x, y)) return false;
  return true;
}

}  // namespace

bool isPeriod(const QImage& page, const QRect& box, int scale) {
  const Pixels pixels = fontPixels(page, box, scale);
  const std::vector<QRect> found = blots(pixels);
  return found.size() == 1 && isDot(pixels, found.front());
}

bool isComma(const QImage& page, const QRect& box, int scale) {
  const Pixels pixels = fontPixels(page, box, scale);
  const std::vector<QRect> found = blots(pixels);
  if (found.size() != 1) return false;
  const QRect& blot = found.front();
  return 2 * blot.top() >= pixels.rows && blot.width() <= largestDot && blot.height() <= largestDot &&
         !isDot(pixels, blot);
}

bool isColon(const QImage& page, const QRect& box, int scale) {
  const Pixels pixels = fontPixels(page, box, scale);
  const std::vector<QRect> found = blots(pixels);
  if (found.size() != 2 || !isDot(pixels, found[0]) || !isDot(pixels, found[1])) return false;
  const QRect& upper = found[0];
  const QRect& lower = found[1];
  return upper.bottom() < lower.top() && upper.left() == lower.left() && upper.right() == lower.right();
}

}  // namespace pictavo::PunctuationMarks
