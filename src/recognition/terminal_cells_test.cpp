#include "recognition/terminal_cells.h"

#include "recognition/testing/recognition_images.h"
#include "recognition/text_preparation.h"
#include "platform/testing/source_path.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>

namespace pictavo {
namespace {

QImage grab(const char* name) {
  return QImage(QString::fromStdString((testsupport::sourceFolder(__FILE__) / "testdata" / name).string()))
      .convertToFormat(QImage::Format_RGB32);
}

QStringList pageText() {
  QFile text(QString::fromStdString((testsupport::sourceFolder(__FILE__) / "testdata" / "xterm-page.txt").string()));
  if (!text.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'));
}

std::optional<TerminalCells> cellsOf(const QImage& image) {
  const QImage grey = TextPreparation::greyImage(image);
  return TerminalCells::of(image, grey, TextPreparation::measure(grey));
}

// The character in each whole cell, from the page xterm shows (its first line at the first whole row, its first
// column at the first cell with ink in it).
QChar shown(const TerminalCells& cells, const QStringList& page, int row, int column, int firstRow) {
  const QString& line = page.value(row + firstRow);
  return column < line.size() ? line[column] : QLatin1Char(' ');
}

// xterm's cells in several bitmap fonts: every cell of a character is one picture, and every picture one character.
TEST(TerminalCells, EachCharacterOfAFontIsOnePicture) {
  const struct {
    const char* grab;
    int pitch, height;
  } rows[] = {
      {"xterm-6x13.png", 6, 13}, {"xterm-8x13.png", 8, 13}, {"xterm-7x14.png", 7, 14}, {"xterm-6x10.png", 6, 10}};
  const QStringList page = pageText();
  ASSERT_FALSE(page.isEmpty());
  for (const auto& row : rows) {
    const auto cells = cellsOf(grab(row.grab));
    ASSERT_TRUE(cells) << row.grab;
    EXPECT_EQ(cells->pitch, row.pitch) << row.grab;
    EXPECT_EQ(cells->height, row.height) << row.grab;
    ASSERT_GE(cells->rows, 8) << row.grab;
    std::map<int, QChar> characterOf;
    std::map<QChar, int> pictureOf;
    for (int r = 0; r < cells->rows; ++r)
      for (int c = 0; c < cells->columns; ++c) {
        const int picture = cells->cells[std::size_t(r)][std::size_t(c)];
        const QChar character = shown(*cells, page, r, c, cells->cutAbove ? 1 : 0);
        if (picture == TerminalCells::blank) {
          EXPECT_EQ(character, QLatin1Char(' ')) << row.grab << " row " << r << " column " << c;
          continue;
        }
        EXPECT_EQ(characterOf.emplace(picture, character).first->second, character) << row.grab << " " << r << "," << c;
        EXPECT_EQ(pictureOf.emplace(character, picture).first->second, picture) << row.grab << " " << r << "," << c;
      }
    EXPECT_GE(characterOf.size(), 30u) << row.grab;
  }
}

// Changed in one cell only, as a terminal shows it: a cell a pixel apart from the others of its character, a word in
// another colour, a line the area's top cut through.
TEST(TerminalCells, TellsCellsApartByTheirExactPixels) {
  const QImage original = grab("xterm-6x13.png");
  const auto before = cellsOf(original);
  ASSERT_TRUE(before);
  // Row 0 is "09:14:58 alpha 3 north ready": columns 9–13 "alpha", the two "a" at 9 and 13.
  const auto picture = [](const TerminalCells& cells, int r, int c) {
    return cells.cells[std::size_t(r)][std::size_t(c)];
  };
  ASSERT_EQ(picture(*before, 0, 9), picture(*before, 0, 13));
  const QRect first = before->cell(0, 9);
  const struct {
    const char* what;
    std::function<void(QImage&)> change;
  } changes[] = {
      {"one pixel more", [&](QImage& image) { image.setPixel(first.left() + 1, first.top() + 2, qRgb(0, 0, 0)); }},
      {"in red",
       [&](QImage& image) {
         for (int y = first.top(); y <= first.bottom(); ++y)
           for (int x = first.left(); x <= first.right(); ++x)
             if (qGray(image.pixel(x, y)) < 128) image.setPixel(x, y, qRgb(200, 0, 0));
       }},
  };
  for (const auto& row : changes) {
    QImage changed = original;
    row.change(changed);
    const auto after = cellsOf(changed);
    ASSERT_TRUE(after) << row.what;
    EXPECT_NE(picture(*after, 0, 9), picture(*after, 0, 13)) << row.what;
    // The others of its character are still one picture.
    EXPECT_EQ(picture(*after, 0, 13), picture(*after, 3, 13)) << row.what << ": the \"a\" of \"delta\"";
    EXPECT_EQ(after->pictures.size(), before->pictures.size() + 1) << row.what;
  }

  // Cut through its first line: the rest of it lies above the whole rows, which start with the second line.
  const auto cut = cellsOf(original.copy(0, first.top() + 6, original.width(), original.height() - first.top() - 6));
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->cutAbove);
  EXPECT_EQ(cut->rows, before->rows - 1);
  EXPECT_EQ(picture(*cut, 0, 11), picture(*cut, 2, 13)) << "the \"a\" of \"bravo\" and of \"delta\"";
}

// Text of a proportional font has no grid of cells.
TEST(TerminalCells, FindsNoCellsInSmoothText) {
  const QImage smooth = testing::renderedLines(testing::interfaceTexts(), 13, false, 60 * 13);
  const QImage grey = TextPreparation::greyImage(smooth);
  TextPreparation preparation = TextPreparation::measure(grey);
  preparation.bitmap = true;
  EXPECT_FALSE(TerminalCells::of(smooth, grey, preparation));
}

}  // namespace
}  // namespace pictavo
