#include "recognition/terminal_grid.h"

#include "recognition/text_preparation.h"
#include "platform/testing/source_path.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo {
namespace {

QImage prepared(const char* name) {
  const QImage grey = TextPreparation::greyImage(
      QImage(QString::fromStdString((testsupport::sourceFolder(__FILE__) / "testdata" / name).string())));
  return TextPreparation::measure(grey).apply(grey);
}

// Words of `lengths` characters a space apart in cells of `pitch` from `origin`, their middles a pixel off here and
// there as the engine places them.
std::vector<std::vector<double>> words(std::initializer_list<int> lengths, int origin, int pitch) {
  std::vector<std::vector<double>> found;
  int cell = 0;
  for (const int length : lengths) {
    found.emplace_back();
    for (int i = 0; i < length; ++i, ++cell) found.back().push_back(origin + cell * pitch + pitch / 2.0 + (cell % 5 == 0 ? 1 : 0));
    ++cell;
  }
  return found;
}

// The cells of a line of xterm's fonts, as they are prepared for reading (5x8 made taller): as wide as the font's
// characters, each edge on the blank column between two characters, so every character's ink lies in one cell.
TEST(TerminalGrid, FindsTheCellsOfABitmapFontsLine) {
  const struct {
    const char* grab;
    int pitch;
  } rows[] = {{"xterm-6x13.png", 6}, {"xterm-8x13.png", 8}, {"xterm-5x8-lines.png", 5}};
  for (const auto& row : rows) {
    const QImage page = prepared(row.grab);
    ASSERT_FALSE(page.isNull()) << row.grab;
    const QRect line(0, 0, page.width(), page.height());
    const auto cells = TerminalGrid::ofLine(page, line, words({5, 3, 8, 4, 6}, 2, row.pitch));
    ASSERT_TRUE(cells) << row.grab;
    EXPECT_EQ(cells->pitch, row.pitch) << row.grab;
    // The column before each cell holds next to no ink (a bitmap font's "m" may fill its cell), far less than a
    // column of the cells' insides does.
    std::vector<long> ink(std::size_t(cells->pitch), 0);
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        ink[std::size_t(((x - cells->origin) % cells->pitch + cells->pitch) % cells->pitch)] += qGray(page.pixel(x, y)) < 128;
    const long inside = *std::max_element(ink.begin(), ink.end() - 1);
    EXPECT_LT(10 * ink.back(), inside) << row.grab << ": cells from " << cells->origin;
  }
}

// Words whose characters stand at uneven steps are no run of cells.
TEST(TerminalGrid, FindsNoCellsInProportionalText) {
  const QImage page = prepared("xterm-6x13.png");
  const std::vector<std::vector<double>> uneven = {{3, 9, 13, 22, 26}, {40, 44, 53, 57, 66}};
  EXPECT_FALSE(TerminalGrid::ofLine(page, page.rect(), uneven));
}

}  // namespace
}  // namespace pictavo
