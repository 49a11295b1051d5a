#include "recognition/terminal_cells.h"

#include "recognition/text_preparation.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>

namespace pictavo {

namespace {

// Grey levels from the background's shade that still count as background, as a frame is told.
constexpr int backgroundContrast = 12;
// A bitmap font's cells: from 5x7 to 12x24.
constexpr int narrowestPitch = 4;
constexpr int widestPitch = 16;
// Fewer whole rows leave a blank row's repeat to chance.
constexpr int fewestRows = 3;
// A row marked over this share of its width is a line drawn across.
constexpr double acrossShare = 0.9;

// The first period from `shortest` to `longest` at which one phase of `ink` (marked pixels per column or row) is
// blank throughout, and that phase; none when no period has one. A stray pixel or two (a mark beside the text) leave it
// blank: the cell they fall in is a picture of its own, read by the model.
std::optional<std::pair<int, int>> blankPeriod(const std::vector<int>& ink, int shortest, int longest) {
  long total = 0;
  for (int count : ink) total += count;
  const long stray = std::max(2L, total / 2000);
  for (int period = shortest; period <= longest && 2 * period <= int(ink.size()); ++period) {
    for (int phase = 0; phase < period; ++phase) {
      long inked = 0;
      for (std::size_t i = std::size_t(phase); i < ink.size() && inked <= stray; i += std::size_t(period))
        inked += ink[i];
      if (inked <= stray) return std::pair{period, phase};
    }
  }
  return std::nullopt;
}

}  // namespace

QRect TerminalCells::cell(int rowIndex, int column) const {
  return QRect(origin.x() + column * pitch, origin.y() + rowIndex * height, pitch, height);
}

QRect TerminalCells::row(int index) const {
  return QRect(origin.x(), origin.y() + index * height, columns * pitch, height);
}

std::optional<TerminalCells> TerminalCells::of(const QImage& image, const QImage& grey,
                                               const TextPreparation& preparation) {
  const QRect content = preparation.content & grey.rect();
  if (!preparation.bitmap || preparation.lineHeight == 0 || content.isEmpty() || image.size() != grey.size())
    return std::nullopt;
  // Told on the picture as the model is given it, at its own size: a block cursor blanked, as it is not read.
  TextPreparation own = preparation;
  own.scale = own.columnScale = 1;
  const QImage prepared = own.apply(grey);
  std::array<int, 256> histogram{};
  for (int y = content.top(); y <= content.bottom(); ++y) {
    const uchar* line = prepared.constScanLine(y);
    for (int x = content.left(); x <= content.right(); ++x) ++histogram[line[x]];
  }
  const int shade = int(std::ranges::max_element(histogram) - histogram.begin());
  const auto marked = [&](int x, int y) { return std::abs(prepared.constScanLine(y)[x] - shade) > backgroundContrast; };
  std::vector<int> columnInk(std::size_t(content.width()), 0), rowInk(std::size_t(content.height()), 0);
  for (int y = content.top(); y <= content.bottom(); ++y) {
    std::vector<int> inRow;
    for (int x = content.left(); x <= content.right(); ++x)
      if (marked(x, y)) inRow.push_back(x - content.left());
    rowInk[std::size_t(y - content.top())] = int(inRow.size());
    // A line drawn across (the frame's edge below a cut line) holds no cell of text.
    if (inRow.size() >= acrossShare * content.width()) continue;
    for (int x : inRow) ++columnInk[std::size_t(x)];
  }
  const auto across = blankPeriod(columnInk, narrowestPitch, widestPitch);
  // A line's cell is somewhat taller than its ink: twice that would be two lines to a cell.
  const auto down = blankPeriod(rowInk, preparation.lineHeight, preparation.lineHeight * 3 / 2 + 1);
  if (!across || !down) return std::nullopt;

  TerminalCells page;
  page.content = content;
  page.pitch = across->first;
  page.height = down->first;
  // A cell ends with its blank column and row.
  const int left = content.left() + (across->second + 1) % page.pitch;
  const int top = content.top() + (down->second + 1) % page.height;
  page.origin = QPoint(left, top);
  page.columns = (content.right() + 1 - left) / page.pitch;
  page.rows = (content.bottom() + 1 - top) / page.height;
  if (page.columns < 2 || page.rows < fewestRows) return std::nullopt;
  const int right = left + page.columns * page.pitch, bottom = top + page.rows * page.height;
  const auto inked = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (marked(x, y)) return true;
    return false;
  };
  page.cutAbove = inked(content.left(), content.right() + 1, content.top(), top);
  page.cutBelow = inked(content.left(), content.right() + 1, bottom, content.bottom() + 1);

  page.pixels = image.convertToFormat(QImage::Format_ARGB32);
  const QImage& pixels = page.pixels;
  QHash<QByteArray, int> numbers;
  const std::size_t rowBytes = std::size_t(page.pitch) * 4;
  for (int r = 0; r < page.rows; ++r) {
    const int y0 = top + r * page.height, y1 = y0 + page.height;
    page.cutAtSide.push_back(inked(content.left(), left, y0, y1) || inked(right, content.right() + 1, y0, y1));
    std::vector<int>& numbered = page.cells.emplace_back();
    for (int c = 0; c < page.columns; ++c) {
      const int x0 = left + c * page.pitch;
      if (!inked(x0, x0 + page.pitch, y0, y1)) {
        if (page.blankPicture.isNull()) page.blankPicture = pixels.copy(x0, y0, page.pitch, page.height);
        numbered.push_back(blank);
        continue;
      }
      QByteArray key(qsizetype(rowBytes) * page.height, Qt::Uninitialized);
      for (int y = y0; y < y1; ++y)
        std::memcpy(key.data() + std::size_t(y - y0) * rowBytes, pixels.constScanLine(y) + std::size_t(x0) * 4,
                    rowBytes);
      const auto found = numbers.constFind(key);
      if (found != numbers.constEnd()) {
        numbered.push_back(found.value());
        continue;
      }
      const int number = int(page.pictures.size());
      numbers.insert(key, number);
      page.pictures.push_back(pixels.copy(x0, y0, page.pitch, page.height));
      numbered.push_back(number);
    }
  }
  if (page.blankPicture.isNull()) return std::nullopt;
  return page;
}

}  // namespace pictavo
