#include "recognition/terminal_grid.h"

#include "recognition/text_rows.h"

#include <algorithm>
#include <cmath>

namespace pictavo::TerminalGrid {

int Cells::at(double x) const { return int(std::floor((x - origin) / pitch)); }

QRect Cells::cell(int index, const QRect& line) const {
  return QRect(origin + index * pitch, line.top(), pitch, line.height());
}

std::optional<Cells> ofLine(const QImage& page, const QRect& line, const std::vector<std::vector<double>>& words) {
  if (TextRows::spacing(words) != TextRows::Spacing::monospaced) return std::nullopt;
  // Over whole words, where the engine's places of single characters even out.
  double span = 0;
  int steps = 0;
  for (const auto& middles : words) {
    if (middles.size() < 2) continue;
    span += middles.back() - middles.front();
    steps += int(middles.size()) - 1;
  }
  // In whole pixels of the font.
  const int pitch = int(std::lround(span / steps));
  if (pitch < 2) return std::nullopt;
  const QRect inside = line & page.rect();
  std::vector<long> ink(std::size_t(pitch), 0);
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    const uchar* row = page.constScanLine(y);
    for (int x = inside.left(); x <= inside.right(); ++x) ink[std::size_t(x % pitch)] += 255 - row[x];
  }
  const int blank = int(std::ranges::min_element(ink) - ink.begin());
  // The blank column closes a cell; the next one starts.
  return Cells{(blank + 1) % pitch, pitch};
}

}  // namespace pictavo::TerminalGrid
