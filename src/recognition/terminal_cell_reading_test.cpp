#include "recognition/terminal_cell_reading.h"

#include "recognition/text_preparation.h"
#include "platform/testing/source_path.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace pictavo {
namespace {

// xterm in its default font, 11 lines of a known page.
TerminalCells defaultFontCells() {
  const QImage image(
      QString::fromStdString((testsupport::sourceFolder(__FILE__) / "testdata" / "xterm-6x13.png").string()));
  const QImage grey = TextPreparation::greyImage(image);
  return *TerminalCells::of(image, grey, TextPreparation::measure(grey));
}

QStringList shownLines(int count) {
  QFile text(QString::fromStdString((testsupport::sourceFolder(__FILE__) / "testdata" / "xterm-page.txt").string()));
  if (!text.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(text.readAll()).split(QLatin1Char('\n')).mid(0, count);
}

// A character the model read, and the column of the cell its box lies in.
struct Mark {
  QString text;
  int column;
};

// The model's lines as it gives them for a page of `cells` (one page, no cut line): each line's marks boxed in their
// cells, a space where a column is skipped.
std::vector<TextObservation> modelLines(const TerminalCells& cells, const QImage& page,
                                        const std::vector<std::vector<Mark>>& rows) {
  const double w = page.width(), h = page.height();
  const auto normalised = [&](const QRectF& pixels) {
    return QRectF(pixels.left() / w, 1 - pixels.bottom() / h, pixels.width() / w, pixels.height() / h);
  };
  std::vector<TextObservation> lines;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].empty()) continue;
    TextObservation line;
    const double top = double(r + 1) * cells.height;
    const double left = cells.pitch + (cells.origin.x() - cells.content.left());
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      if (i > 0 && rows[r][i].column > rows[r][i - 1].column + 1) {
        line.text += QLatin1Char(' ');
        line.characterBoxes.push_back(std::nullopt);
      }
      line.text += rows[r][i].text;
      line.characterBoxes.push_back(
          normalised(QRectF(left + rows[r][i].column * cells.pitch + 1, top + 2, cells.pitch - 2, cells.height - 4)));
    }
    line.box = normalised(QRectF(left, top, double(rows[r].back().column + 1) * cells.pitch, cells.height));
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::vector<Mark>> marksOf(const QStringList& lines) {
  std::vector<std::vector<Mark>> rows;
  for (const QString& line : lines) {
    std::vector<Mark>& marks = rows.emplace_back();
    for (qsizetype c = 0; c < line.size(); ++c)
      if (line[c] != QLatin1Char(' ')) marks.push_back({QString(line[c]), int(c)});
  }
  return rows;
}

Mark& markAt(std::vector<std::vector<Mark>>& rows, int row, int column) {
  return *std::ranges::find_if(rows[std::size_t(row)], [&](const Mark& mark) { return mark.column == column; });
}

// What the model's reading of the page comes to, mended by the cells, line by line.
QStringList mendedReading(const std::function<void(std::vector<std::vector<Mark>>&)>& misread) {
  TerminalCellReading reading(defaultFontCells(), 1);
  const std::vector<QImage> pages = reading.pages();
  EXPECT_EQ(pages.size(), 1u);
  std::vector<std::vector<Mark>> rows = marksOf(shownLines(reading.cells().rows));
  misread(rows);
  reading.learn(0, modelLines(reading.cells(), pages.front(), rows));
  QStringList lines;
  for (const auto& line : reading.lines()) lines << line.text;
  return lines;
}

// Rows of "09:14:58 alpha 3 north ready" and the page below it, read by the model with one fault each.
TEST(TerminalCellReading, MendsACharacterMisreadWhereItsPictureReadsClearlyElsewhere) {
  const QStringList shown = shownLines(11);
  const struct {
    const char* what;
    std::function<void(std::vector<std::vector<Mark>>&)> misread;
    // The line and what it reads as; whether the others read as shown.
    int line;
    QString read;
    bool othersAsShown = true;
  } rows[] = {
      {"a colon read once as a semicolon, of its 22", [](auto& r) { markAt(r, 0, 2).text = QStringLiteral(";"); }, 0,
       QStringLiteral("09:14:58 alpha 3 north ready")},
      {"an \"a\" read as \"o\" once", [](auto& r) { markAt(r, 1, 11).text = QStringLiteral("o"); }, 1,
       QStringLiteral("09:15:02 bravo 7 south waiting")},
      // Half of the readings of "h" say "b": no clear reading, each stays as read.
      {"a doubtful picture",
       [](auto& r) {
         for (std::size_t row = 0; row < r.size(); row += 2)
           for (Mark& mark : r[row])
             if (mark.text == QLatin1String("h")) mark.text = QStringLiteral("b");
       },
       0, QStringLiteral("09:14:58 alpba 3 nortb ready"), false},
      // A character too many in a word: the word stays as read and tells nothing of its pictures.
      {"a word read with a character too many",
       [](auto& r) {
         auto& marks = r[2];
         marks.insert(std::ranges::find_if(marks, [](const Mark& m) { return m.column == 12; }),
                      Mark{QStringLiteral("i"), 11});
       },
       2, QStringLiteral("09:15:07 chairlie 2 east loading cargo")},
  };
  for (const auto& row : rows) {
    const QStringList read = mendedReading(row.misread);
    ASSERT_EQ(read.size(), shown.size()) << row.what;
    EXPECT_EQ(read[row.line], row.read) << row.what;
    for (qsizetype i = 0; i < shown.size() && row.othersAsShown; ++i)
      if (i != row.line) {
        EXPECT_EQ(read[i], shown[i].trimmed()) << row.what << ", line " << i;
      }
  }
}

// A line the model left out (taken for marks) stays out: the cells mend what it read, never add to it.
TEST(TerminalCellReading, KeepsOutALineTheModelLeftOut) {
  const QStringList read = mendedReading([](auto& rows) { rows[4].clear(); });
  const QStringList shown = shownLines(11);
  ASSERT_EQ(read.size(), shown.size() - 1);
  EXPECT_FALSE(read.contains(shown[4]));
}

}  // namespace
}  // namespace pictavo
