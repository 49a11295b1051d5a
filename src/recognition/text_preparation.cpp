#include "recognition/text_preparation.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace pictavo {

namespace {

// The recogniser reads interface text of 11 px and more as it is (capital height about 6.5 px by this
// measure); smaller text is scaled up to about 12 px capital height, and only that: scaling costs time in
// the layout analysis in proportion to the pixels.
constexpr double readableCapitalHeight = 6.5;
// Bitmap fonts (a terminal's) have no smoothed edges to read their strokes from: below this capital height,
// about a 15 px line, they read reliably only scaled up.
constexpr double readableBitmapCapitalHeight = 9;
constexpr double targetCapitalHeight = 12;
constexpr double maximumPreparedPixels = 40'000'000;
// Fewer rows are no line of text.
constexpr int minimumRun = 3;
// A column or row inked over this share of the picture is a line drawn across it, not text.
constexpr double ruleShare = 0.9;
// A row marked (ink or shading) over this share of its width is a bar (a title bar with its title, a reversed
// status line): text rows hold far less ink.
constexpr double barShare = 0.7;
// A window's frame: sides and bottom of a few pixels, a title bar of a line or two of interface text.
constexpr int widestFrameSide = 12;
constexpr int tallestTitleBar = 48;
// The blank between two parts of a picture that may each need a preparation of their own: wider than the gaps
// between a terminal's columns of fields or an interface's words.
constexpr int regionGutter = 32;
constexpr int narrowestRegion = 8;
// Grey levels from the background's shade that still count as background.
constexpr int frameContrast = 12;

// The picture without the window frame around it: the columns next to either side marked (not background) in
// nearly every row and, between two such sides, the rows next to the top and bottom marked over half their width (a
// title bar with its title), when there are few enough of them to be a frame. A dark band without sides (a web
// page's bar) is content.
QRect frameless(const std::vector<int>& rowMarked, const std::vector<int>& columnMarked) {
  const int w = int(columnMarked.size()), h = int(rowMarked.size());
  const auto band = [](auto first, auto last, auto marked, int widest) {
    const int length = int(std::find_if_not(first, last, marked) - first);
    return length <= widest ? length : 0;
  };
  const auto sideMarked = [h](int ink) { return ink >= ruleShare * h; };
  const auto barMarked = [w](int ink) { return 2 * ink >= w; };
  const int left = band(columnMarked.begin(), columnMarked.end(), sideMarked, widestFrameSide);
  const int right = band(columnMarked.rbegin(), columnMarked.rend(), sideMarked, widestFrameSide);
  const bool sides = left > 0 && right > 0;
  const int top = sides ? band(rowMarked.begin(), rowMarked.end(), barMarked, tallestTitleBar) : 0;
  const int bottom = sides ? band(rowMarked.rbegin(), rowMarked.rend(), barMarked, widestFrameSide) : 0;
  const QRect inside(QPoint(left, top), QPoint(w - 1 - right, h - 1 - bottom));
  return inside.width() > 2 * widestFrameSide && inside.height() > 2 * tallestTitleBar ? inside : QRect(0, 0, w, h);
}

}  // namespace

QImage TextPreparation::greyImage(const QImage& image) {
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_Grayscale8);
  QImage opaque(image.size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  QPainter painter(&opaque);
  painter.drawImage(0, 0, image);
  painter.end();
  return opaque.convertToFormat(QImage::Format_Grayscale8);
}

TextPreparation TextPreparation::measure(const QImage& grey) {
  TextPreparation preparation;
  const int w = grey.width(), h = grey.height();
  preparation.content = grey.rect();
  if (w == 0 || h == 0) return preparation;
  std::array<std::uint64_t, 256> histogram{};
  for (int y = 0; y < h; ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < w; ++x) ++histogram[row[x]];
  }
  std::uint64_t sum = 0;
  for (int value = 0; value < 256; ++value) sum += histogram[std::size_t(value)] * std::uint64_t(value);
  const double mean = double(sum) / (double(w) * double(h));
  preparation.invert = mean < 128;
  // Ink is what differs clearly from the (possibly inverted) background.
  const double background = preparation.invert ? 255 - mean : mean;
  const int threshold = int(background * 0.75);
  // Pixels between ink and background: the smoothed edges of antialiased text, next to none for a bitmap font.
  const int nearBackground = int(background * 0.95);
  const auto isInk = [&](uchar value) { return (preparation.invert ? 255 - value : value) < threshold; };

  // A frame is told by what is not the background's own shade (the commonest; dense small text darkens the mean):
  // a title bar's shading may be lighter than ink.
  const int shade = int(std::ranges::max_element(histogram) - histogram.begin());
  std::vector<int> rowMarked(std::size_t(h), 0), columnMarked(std::size_t(w), 0);
  for (int y = 0; y < h; ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (std::abs(row[x] - shade) <= frameContrast) continue;
      ++rowMarked[std::size_t(y)];
      ++columnMarked[std::size_t(x)];
    }
  }
  preparation.content = frameless(rowMarked, columnMarked);
  const QRect inside = preparation.content;

  // Columns inked in nearly every row inside (a pane's border) and rows marked across (a rule, a bar) hold no
  // letters: counted, every row would be ink and the page one run.
  std::vector<bool> rule(std::size_t(w), false);
  int counted = 0;
  if (inside.height() >= 3 * minimumRun) {
    std::vector<int> inkInside(std::size_t(w), 0);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      const uchar* row = grey.constScanLine(y);
      for (int x = inside.left(); x <= inside.right(); ++x) inkInside[std::size_t(x)] += isInk(row[x]);
    }
    for (int x = inside.left(); x <= inside.right(); ++x)
      rule[std::size_t(x)] = inkInside[std::size_t(x)] >= ruleShare * inside.height();
  }
  for (int x = inside.left(); x <= inside.right(); ++x) counted += !rule[std::size_t(x)];

  std::uint64_t inkPixels = 0, edgePixels = 0;
  std::vector<int> runs;
  int run = 0;
  for (int y = inside.top(); y <= inside.bottom() + 1; ++y) {
    int ink = 0, edges = 0;
    if (y <= inside.bottom()) {
      const uchar* row = grey.constScanLine(y);
      for (int x = inside.left(); x <= inside.right(); ++x) {
        if (rule[std::size_t(x)]) continue;
        const int value = preparation.invert ? 255 - row[x] : row[x];
        if (value < threshold) ++ink;
        else if (value < nearBackground) ++edges;
      }
      if (ink + edges >= barShare * counted) ink = edges = 0;
      inkPixels += std::uint64_t(ink);
      edgePixels += std::uint64_t(edges);
    }
    if (ink >= 2) {
      ++run;
    } else {
      if (run >= minimumRun && run <= 150) runs.push_back(run);
      run = 0;
    }
  }
  if (runs.empty()) return preparation;
  std::nth_element(runs.begin(), runs.begin() + std::ptrdiff_t(runs.size() / 2), runs.end());
  preparation.lineHeight = runs[runs.size() / 2];
  const double capital = 0.6 * preparation.lineHeight;
  preparation.bitmap = edgePixels * 10 < inkPixels;
  if (capital >= (preparation.bitmap ? readableBitmapCapitalHeight : readableCapitalHeight)) return preparation;
  int scale = std::clamp(int(std::lround(targetCapitalHeight / capital)), 2, 4);
  while (scale > 1 && double(w) * double(h) * scale * scale > maximumPreparedPixels) --scale;
  preparation.scale = scale;
  return preparation;
}

std::vector<QRect> TextPreparation::regions(const QImage& grey) {
  const int w = grey.width(), h = grey.height();
  if (w == 0 || h == 0) return {grey.rect()};
  std::uint64_t sum = 0;
  for (int y = 0; y < h; ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < w; ++x) sum += row[x];
  }
  const double mean = double(sum) / (double(w) * double(h));
  const bool invert = mean < 128;
  const int threshold = int((invert ? 255 - mean : mean) * 0.75);
  const auto isInk = [&](uchar value) { return (invert ? 255 - value : value) < threshold; };
  // The spans of `length` lines between runs of at least `regionGutter` blank ones, blank edges left out.
  const auto spans = [](int length, const std::function<bool(int)>& blank) {
    std::vector<std::pair<int, int>> found;
    int start = -1, blanks = 0;
    for (int i = 0; i <= length; ++i) {
      if (i < length && !blank(i)) {
        if (start < 0 || blanks >= regionGutter) {
          if (start >= 0) found.emplace_back(start, i - blanks - 1);
          start = i;
        }
        blanks = 0;
      } else {
        ++blanks;
        if (i == length && start >= 0) found.emplace_back(start, i - blanks);
      }
    }
    return found;
  };
  std::vector<QRect> found;
  // Row by row, as the pixels lie in memory.
  std::vector<bool> inkedColumn(std::size_t(w), false);
  for (int y = 0; y < h; ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < w; ++x)
      if (isInk(row[x])) inkedColumn[std::size_t(x)] = true;
  }
  const auto columns = spans(w, [&](int x) { return !inkedColumn[std::size_t(x)]; });
  for (const auto& [left, right] : columns) {
    const auto rows = spans(h, [&](int y) {
      const uchar* row = grey.constScanLine(y);
      return std::none_of(row + left, row + right + 1, isInk);
    });
    for (const auto& [top, bottom] : rows) found.push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
  }
  // A window's side or a rule alone holds no text.
  std::erase_if(found, [](const QRect& part) { return part.width() < narrowestRegion || part.height() < narrowestRegion; });
  if (found.size() < 2) return {grey.rect()};
  return found;
}

QImage TextPreparation::apply(const QImage& grey) const {
  QImage prepared = grey;
  if (invert) prepared.invertPixels();
  if (!content.isNull() && content != prepared.rect()) {
    QPainter painter(&prepared);
    const QRegion frame = QRegion(prepared.rect()).subtracted(QRegion(content));
    for (const QRect& part : frame) painter.fillRect(part, Qt::white);
  }
  if (scale > 1)
    prepared = prepared.scaled(grey.width() * scale, grey.height() * scale, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
  return prepared;
}

}  // namespace pictavo
