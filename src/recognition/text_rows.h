#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

namespace pictavo::TextRows {

// How a line's characters are spaced; too few characters tell nothing.
enum class Spacing { unknown, monospaced, proportional };

// A line of text as the recogniser's page layout found it, in pixels (origin top-left).
struct Piece {
  QRect box;
  int block = 0;       // the layout block it belongs to
  int characters = 0;  // what was read in it; 0 when nothing was
  Spacing spacing = Spacing::unknown;
};

// The spacing of a line from the horizontal middles of its characters, word by word: monospaced when nearly
// every step from one character to the next within a word is the same.
Spacing spacing(const std::vector<std::vector<double>>& words);

// The narrowest gap, in characters, that keeps two blocks side by side apart as columns in every row they
// share: aligned monospaced fields (a terminal's listings) are padded by a few spaces, while proportional text
// sits in a column of its own once more than a word space lies between.
inline constexpr double monospacedGutter = 6;
inline constexpr double proportionalGutter = 2;

// The widest run of columns without ink in an area of the page, in pixels.
using BlankWidth = std::function<int(const QRect& area)>;
// Of a prepared page (dark text on light, 8-bit grey).
BlankWidth blankWidth(const QImage& page);

// The parts of the page to read again as whole lines: blocks that lie side by side on shared rows closer than
// a column gutter (aligned monospaced words the layout took for a table), with whatever else lies among them.
// The gutter is the blank between them (`blank`; without it, the whole distance): words the layout dropped
// there are no gutter. A line of unknown spacing takes the page's. Each part spans the rows of its blocks and
// reaches sideways to the next other block or the page's edge, since the layout may have dropped a column of the
// table. Blocks a wide gutter keeps apart stay as they are.
std::vector<QRect> rowRegions(const std::vector<Piece>& pieces, const std::vector<QRect>& blocks, QSize page,
                              const BlankWidth& blank = {});

}  // namespace pictavo::TextRows
