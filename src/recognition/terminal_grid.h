#pragma once

#include <QImage>
#include <QRect>

#include <optional>
#include <vector>

namespace pictavo::TerminalGrid {

// The character cells of a line of a bitmap font, in the pixels of the page it was read from: `pitch` wide, one
// starting at `origin`.
struct Cells {
  int origin = 0;
  int pitch = 1;
  int at(double x) const;
  // The cell `index` over the height of `line`.
  QRect cell(int index, const QRect& line) const;
};

// The cells of `line` on a page of dark text on light (8-bit grey, in the font's own columns): the pitch from the middles
// of the characters of each word as the engine placed them, the cells' edges where a bitmap font leaves its column
// between characters blank. None when the words are no monospaced run of characters.
std::optional<Cells> ofLine(const QImage& page, const QRect& line, const std::vector<std::vector<double>>& words);

}  // namespace pictavo::TerminalGrid
