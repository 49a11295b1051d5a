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
constexpr double targetCapitalHeight = 12;
// Bitmap fonts (a terminal's) read as they are down to about a 9 px line (6x10); below it they read only made taller,
// and twice suffices down to 5x8. Scaling costs time in the text model too: a line's height includes a padding of
// fixed pixels, so the larger the letters, the wider the line the model walks.
constexpr double readableBitmapCapitalHeight = 5;
constexpr double targetBitmapCapitalHeight = 9;
// A terminal's bitmap fonts stop at 12x24; larger antialiased text has few edge pixels for its ink too.
constexpr int tallestBitmapLine = 24;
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
  // Between two sides the rest is the window's, however few lines an area of it holds.
  return inside.width() > 2 * widestFrameSide && inside.height() > 2 * (top + bottom) ? inside : QRect(0, 0, w, h);
}

// A terminal's block cursor: a cell inked solid, which the recogniser reads as a word of its own, an unsure one, and
// with it the whole prompt it follows is taken for a strip of marks. Blanked in dark text on light.
void blankSolidCells(QImage& prepared, const QRect& content, int lineHeight) {
  std::array<int, 256> histogram{};
  for (int y = content.top(); y <= content.bottom(); ++y) {
    const uchar* row = prepared.constScanLine(y);
    for (int x = content.left(); x <= content.right(); ++x) ++histogram[row[x]];
  }
  const int shade = int(std::ranges::max_element(histogram) - histogram.begin());
  const auto isInk = [&](uchar value) { return value < shade * 3 / 4; };
  const int narrowest = std::max(2, lineHeight / 3), widest = lineHeight;
  // Runs of ink repeated exactly in the rows below: [left, right] and the row they start in.
  struct Span {
    int left, right, top;
  };
  std::vector<Span> open, next;
  const auto close = [&](const Span& span, int bottom) {
    const int height = bottom - span.top;
    if (4 * height < 3 * lineHeight || height > 2 * lineHeight) return;
    for (int y = span.top; y < bottom; ++y)
      std::fill(prepared.scanLine(y) + span.left, prepared.scanLine(y) + span.right + 1, uchar(shade));
  };
  for (int y = content.top(); y <= content.bottom() + 1; ++y) {
    next.clear();
    if (y <= content.bottom()) {
      const uchar* row = prepared.constScanLine(y);
      for (int x = content.left(); x <= content.right();) {
        if (!isInk(row[x])) {
          ++x;
          continue;
        }
        const int left = x;
        while (x <= content.right() && isInk(row[x])) ++x;
        const int width = x - left;
        if (width < narrowest || width > widest) continue;
        const auto same = std::ranges::find_if(open, [&](const Span& span) { return span.left == left && span.right == x - 1; });
        next.push_back({left, x - 1, same == open.end() ? y : same->top});
      }
    }
    for (const Span& span : open)
      if (std::ranges::none_of(next, [&](const Span& kept) { return kept.left == span.left && kept.right == span.right; }))
        close(span, y);
    std::swap(open, next);
  }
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

TextPreparation TextPreparation::measure(const QImage& grey, int lineHeight) {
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
  if (runs.empty() && lineHeight == 0) return preparation;
  if (lineHeight == 0) {
    std::nth_element(runs.begin(), runs.begin() + std::ptrdiff_t(runs.size() / 2), runs.end());
    lineHeight = runs[runs.size() / 2];
  }
  preparation.lineHeight = lineHeight;
  const double capital = 0.6 * preparation.lineHeight;
  // Hard edges in lines of a bitmap font's height (a code's modules, pixel art: no text of such a font).
  preparation.bitmap = edgePixels * 10 < inkPixels && lineHeight <= tallestBitmapLine;
  if (capital >= (preparation.bitmap ? readableBitmapCapitalHeight : readableCapitalHeight)) return preparation;
  const double target = preparation.bitmap ? targetBitmapCapitalHeight : targetCapitalHeight;
  int scale = std::clamp(int(std::lround(target / capital)), 2, 4);
  while (scale > 1 && double(w) * double(h) * scale * scale > maximumPreparedPixels) --scale;
  preparation.scale = scale;
  preparation.columnScale = preparation.bitmap ? 1 : scale;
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

std::vector<QRect> TextPreparation::lineBands(const QImage& grey, int most) const {
  if (lineHeight == 0 || most < 2) return {content};
  // Runs of rows inside the content that hold anything but the background, [top, bottom].
  std::vector<std::pair<int, int>> lines;
  for (int y = content.top(); y <= content.bottom(); ++y) {
    const uchar* row = grey.constScanLine(y);
    const auto [darkest, lightest] = std::minmax_element(row + content.left(), row + content.right() + 1);
    if (*lightest - *darkest <= frameContrast) continue;
    if (!lines.empty() && lines.back().second == y - 1) lines.back().second = y;
    else lines.emplace_back(y, y);
  }
  const int bands = std::min<int>(most, int(lines.size()) / fewestBandLines);
  if (bands < 2) return {content};
  // A cut goes between two single lines of full height: beside a lower line (a row of dashes, a lone comma) it would
  // leave that on a band's edge, where it reads as the rest of a cut line, and two lines that touch (a descender on
  // the capitals below) are told apart by the recogniser only with lines on both sides.
  const auto full = [&](const std::pair<int, int>& line) {
    const int height = line.second - line.first + 1;
    return 4 * height >= 3 * lineHeight && 2 * height <= 3 * lineHeight;
  };
  std::vector<int> cuts;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (full(lines[i - 1]) && full(lines[i])) cuts.push_back((lines[i - 1].second + lines[i].first + 1) / 2);
  std::vector<QRect> found;
  int top = content.top();
  for (int k = 1; k < bands; ++k) {
    const int ideal = content.top() + k * content.height() / bands;
    const auto nearest = std::ranges::min_element(cuts, {}, [&](int cut) { return std::abs(cut - ideal); });
    if (nearest == cuts.end() || *nearest <= top) continue;
    found.push_back(QRect(content.left(), top, content.width(), *nearest - top));
    top = *nearest;
  }
  found.push_back(QRect(content.left(), top, content.width(), content.bottom() + 1 - top));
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
  if (bitmap && lineHeight > 0) blankSolidCells(prepared, content.isNull() ? prepared.rect() : content, lineHeight);
  if (scale > 1)
    prepared = prepared.scaled(grey.width() * columnScale, grey.height() * scale, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
  return prepared;
}

}  // namespace pictavo
