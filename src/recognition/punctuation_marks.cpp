#include "recognition/punctuation_marks.h"

#include <algorithm>
#include <vector>

namespace pictavo::PunctuationMarks {

namespace {

// The largest a period of a terminal's bitmap fonts is, in the font's pixels.
constexpr int largestMark = 4;

}  // namespace

bool isPeriod(const QImage& page, const QRect& box, int scale) {
  // The font's pixels, read at their middles in the scaled page.
  const QRect inside = box & page.rect();
  const int columns = inside.width() / scale, rows = inside.height() / scale;
  if (columns <= 0 || rows <= 0) return false;
  std::vector<bool> ink(std::size_t(columns * rows));
  const auto at = [&](int x, int y) { return ink[std::size_t(y * columns + x)]; };
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x)
      ink[std::size_t(y * columns + x)] =
          page.constScanLine(inside.top() + y * scale + scale / 2)[inside.left() + x * scale + scale / 2] < 128;
  // The blots of ink touching one another, corners too; the mark is the only one.
  std::vector<int> blot(ink.size(), -1);
  int blots = 0;
  QRect bounds;
  for (int start = 0; start < columns * rows; ++start) {
    if (!ink[std::size_t(start)] || blot[std::size_t(start)] >= 0) continue;
    if (++blots > 1) return false;
    std::vector<int> pending{start};
    blot[std::size_t(start)] = 0;
    while (!pending.empty()) {
      const int at = pending.back();
      pending.pop_back();
      const int x = at % columns, y = at / columns;
      bounds |= QRect(x, y, 1, 1);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
          const int next = ny * columns + nx;
          if (!ink[std::size_t(next)] || blot[std::size_t(next)] >= 0) continue;
          blot[std::size_t(next)] = 0;
          pending.push_back(next);
        }
    }
  }
  if (blots == 0 || bounds.width() > largestMark || bounds.height() > largestMark) return false;
  for (int y = bounds.top(); y <= bounds.bottom(); ++y)
    for (int x = bounds.left(); x <= bounds.right(); ++x)
      if (at(x, y) != at(bounds.left() + bounds.right() - x, y)) return false;
  return true;
}

}  // namespace pictavo::PunctuationMarks
