#include "capture/scrolling/scroll_stitcher.h"

#include "capture/store/capture_error.h"
#include "foundation/l10n/l10n.h"

#include <QColorSpace>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <utility>

namespace pictavo {

namespace {

constexpr int sampleWidth = 256;
constexpr int sampleRowBytes = sampleWidth * 4;
constexpr int maxSelectedColumns = 26;
// A shift is accepted only when it scores below this.
constexpr double worstMatch = 5.0;

QImage premultiplied(const QImage& image) {
  return image.format() == QImage::Format_ARGB32_Premultiplied
             ? image
             : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Rows `from`, `from` + `step`, … below `to`, each moved on by a varying part of the step: pages with evenly
// spaced lines (lists, tables, chats) would otherwise be sampled at one phase of their pitch, where every
// sampled row may be the blank gap between lines, and a real match would read as ambiguous or as no change.
template <typename F>
void forSampledRows(int from, int to, int step, F&& visit) {
  for (int i = 0;; ++i) {
    const int y = from + i * step + (step > 1 ? (i * 7) % step : 0);
    if (y >= to) break;
    visit(y);
  }
}

// The mean absolute R, G, B difference of two sample rows over the chosen columns.
double rowDifference(const std::uint8_t* a, const std::uint8_t* b, const std::vector<int>& columns) {
  int sum = 0;
  for (int c : columns) {
    const int o = c * 4;
    sum += std::abs(a[o] - b[o]) + std::abs(a[o + 1] - b[o + 1]) + std::abs(a[o + 2] - b[o + 2]);
  }
  return double(sum) / double(columns.size() * 3);
}

// Whether sample column `c` keeps one colour down the middle half of the frame, where no fixed band reaches.
bool plainColumn(const ScrollStitcher::Samples& frame, int c) {
  const int L = frame.length;
  const std::uint8_t* first = frame.row(L / 4) + c * 4;
  for (int y = L / 4 + 1; y < L - L / 4; ++y) {
    const std::uint8_t* p = frame.row(y) + c * 4;
    if (std::abs(p[0] - first[0]) + std::abs(p[1] - first[1]) + std::abs(p[2] - first[2]) > 6) return false;
  }
  return true;
}

// The columns worth comparing: all but those of one colour down both frames that differ between them, as a
// window's edge and focus ring do when it loses the focus between the frames. They read the same at every shift,
// so they tell nothing of how far the page moved, yet they would lift every shift's score and hide the match.
// Every column when none is left.
std::vector<int> steadyColumns(const ScrollStitcher::Samples& before, const ScrollStitcher::Samples& after) {
  std::vector<int> steady;
  for (int c = 0; c < sampleWidth; ++c) {
    const std::uint8_t* a = before.row(before.length / 2) + c * 4;
    const std::uint8_t* b = after.row(after.length / 2) + c * 4;
    const bool differ = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 6;
    if (!differ || !plainColumn(before, c) || !plainColumn(after, c)) steady.push_back(c);
  }
  if (steady.empty()) {
    steady.resize(sampleWidth);
    std::iota(steady.begin(), steady.end(), 0);
  }
  return steady;
}

// The steady columns where the two frames differ most; a spread of fixed columns when nothing stands out.
std::vector<int> changingColumns(const ScrollStitcher::Samples& before, const ScrollStitcher::Samples& after,
                                 const std::vector<int>& steady, int rowStep) {
  const int length = before.length;
  std::array<double, sampleWidth> scores{};
  int rows = 0;
  forSampledRows(0, length, rowStep, [&](int y) {
    ++rows;
    const std::uint8_t* a = before.row(y);
    const std::uint8_t* b = after.row(y);
    for (int c : steady) {
      const int o = c * 4;
      scores[c] += std::abs(a[o] - b[o]) + std::abs(a[o + 1] - b[o + 1]) + std::abs(a[o + 2] - b[o + 2]);
    }
  });
  for (double& score : scores) score /= double(rows * 3);
  std::vector<int> order = steady;
  std::stable_sort(order.begin(), order.end(), [&](int l, int r) { return scores[l] > scores[r]; });
  const double threshold = std::max(0.02 * scores[order.front()], 1.0);
  std::vector<int> chosen;
  for (int c : order) {
    if (scores[c] <= threshold || int(chosen.size()) == maxSelectedColumns) break;
    chosen.push_back(c);
  }
  if (chosen.empty()) {
    // The spread, but for columns that changed in place.
    for (int i = 0; i < maxSelectedColumns; ++i) {
      if (std::binary_search(steady.begin(), steady.end(), i * 255 / 25)) chosen.push_back(i * 255 / 25);
    }
    if (chosen.empty()) chosen.assign(steady.begin(), steady.begin() + std::min<std::size_t>(steady.size(), maxSelectedColumns));
  }
  return chosen;
}

// Rows from the start (or from the end) that read the same in both frames, at most a quarter of the frame.
int fixedBand(const ScrollStitcher::Samples& before, const ScrollStitcher::Samples& after,
              const std::vector<int>& columns, bool fromEnd) {
  const int length = before.length;
  const int cap = length / 4;
  int band = 0;
  while (band < cap) {
    const int y = fromEnd ? length - 1 - band : band;
    if (rowDifference(before.row(y), after.row(y), columns) >= 1.0) break;
    ++band;
  }
  return band;
}

// The average row difference of the two frames, row for row, over rows sampled every `rowStep`.
double meanChange(const ScrollStitcher::Samples& before, const ScrollStitcher::Samples& after,
                  const std::vector<int>& columns, int rowStep) {
  double change = 0;
  int rows = 0;
  forSampledRows(0, before.length, rowStep, [&](int y) {
    change += rowDifference(before.row(y), after.row(y), columns);
    ++rows;
  });
  return change / rows;
}

// How far apart rows of the previous frame, `shift` further on, and rows of the new one are, over the rows
// from `from` below `to` of the new frame taken every `step`.
double shiftScore(const ScrollStitcher::Samples& before, const ScrollStitcher::Samples& after,
                  const std::vector<int>& columns, int shift, int from, int to, int step) {
  double sum = 0;
  int count = 0;
  forSampledRows(from, to, step, [&](int y) {
    sum += rowDifference(before.row(y + shift), after.row(y), columns);
    ++count;
  });
  return sum / count;
}

// The distance the content moved between the frames, outside the fixed bands; none when no shift matches
// well enough or another one far from it matches about as well.
std::optional<int> bestShift(const ScrollStitcher::Samples& before, const ScrollStitcher::Samples& after,
                             const std::vector<int>& columns, const std::vector<int>& steady, int header, int footer) {
  const int L = before.length;
  const int margin = L < 240 ? 8 : L / 30;
  const int largestShift = ScrollStitcher::largestShift(L, header, footer);
  const int a = std::max(margin, header);
  const int e = L - footer - margin;
  const int radius = L < 500 ? 2 : L / 250;
  struct Scored {
    int shift;
    double score;
  };
  std::vector<Scored> scored;
  for (int l = 1; l <= largestShift; ++l) {
    const int end = e - l;
    if (!(a + 20 < end)) continue;
    scored.push_back({l, shiftScore(before, after, columns, l, a, end, (end - a) < 40 ? 1 : (end - a) / 40)});
  }
  // The lowest score; on equal scores the smaller shift.
  const auto lowest = [](const std::vector<Scored>& all) {
    return std::min_element(all.begin(), all.end(), [](const Scored& l, const Scored& r) { return l.score < r.score; });
  };
  const auto ambiguous = [&](const std::vector<Scored>& all, const Scored& best) {
    const double bar = 1.5 * best.score + 0.2;
    return std::any_of(all.begin(), all.end(), [&](const Scored& other) {
      return std::abs(other.shift - best.shift) > radius && other.score <= bar;
    });
  };
  if (scored.empty()) return std::nullopt;
  const Scored best = *lowest(scored);
  if (best.score >= worstMatch) return std::nullopt;
  if (!ambiguous(scored, best)) return best.shift;
  // Rows sampled about forty to a shift, and the columns where the frames differ most row for row, can all miss
  // the few pixels that tell alike alignments apart (lines that look the same but one): the shifts that matched
  // about as well are compared again on every row and every column.
  const double bar = 1.5 * best.score + 0.2;
  std::vector<Scored> close;
  for (const Scored& s : scored) {
    if (s.score <= bar) close.push_back({s.shift, shiftScore(before, after, steady, s.shift, a, e - s.shift, 1)});
  }
  const Scored closest = *lowest(close);
  if (closest.score >= worstMatch || ambiguous(close, closest)) return std::nullopt;
  return closest.shift;
}

// Whether the fixed bands moved with the page by `shift`, as lines that look alike do: the new frame's
// leading rows read as the previous frame's rows `shift` further on, and the previous frame's trailing rows
// as the new frame's rows `shift` before them.
bool bandsScrolled(const ScrollStitcher::Samples& before, const ScrollStitcher::Samples& after,
                   const std::vector<int>& columns, int shift, int header, int footer) {
  const int L = before.length;
  for (int y = 0; y < header && y + shift < L; ++y) {
    if (rowDifference(before.row(y + shift), after.row(y), columns) >= 1.0) return false;
  }
  for (int y = L - footer; y < L; ++y) {
    if (y - shift >= 0 && rowDifference(before.row(y), after.row(y - shift), columns) >= 1.0) return false;
  }
  return true;
}

// Whether the two rows read the same over the columns, giving up as soon as they cannot.
bool rowsAlike(const std::uint8_t* a, const std::uint8_t* b, const std::vector<int>& columns) {
  const int limit = int(columns.size()) * 3;
  int sum = 0;
  for (int c : columns) {
    const int o = c * 4;
    sum += std::abs(a[o] - b[o]) + std::abs(a[o + 1] - b[o + 1]) + std::abs(a[o + 2] - b[o + 2]);
    if (sum >= limit) return false;
  }
  return true;
}

// A row of one colour but for a few pixels (a window's border at either end), as edges and the gaps between
// lines are: that another such row matches it proves nothing.
bool plainRow(const std::uint8_t* row) {
  const std::uint8_t* middle = row + (sampleWidth / 2) * 4;
  int others = 0;
  for (int c = 0; c < sampleWidth; ++c) {
    const std::uint8_t* p = row + c * 4;
    if (std::abs(p[0] - middle[0]) + std::abs(p[1] - middle[1]) + std::abs(p[2] - middle[2]) > 6 && ++others > 8)
      return false;
  }
  return true;
}

// Bands that did not scroll, some of their rows changed in place, as a window's title bar and tool bar do when
// the window loses the focus between the frozen first frame and the next: leading rows of the new frame that
// read as before, are of one colour, or that no row of the previous one moved on by a shift explains; trailing
// rows of the previous frame likewise. Counted up to the first row only scrolling explains, at most a quarter
// of the frame each.
std::pair<int, int> changedBands(const ScrollStitcher::Samples& before, const ScrollStitcher::Samples& after,
                                 const std::vector<int>& columns) {
  const int L = before.length;
  const int cap = L / 4;
  // No match may leave less of the frame than bestShift's minimum overlap.
  const int largestShift = ScrollStitcher::largestShift(L, 0, 0);
  const auto explained = [&](const ScrollStitcher::Samples& from, int y, int direction) {
    for (int l = 1; l <= largestShift; ++l) {
      const int other = y + direction * l;
      if (other < 0 || other >= L) return false;
      if (rowsAlike(from.row(other), (direction > 0 ? after : before).row(y), columns)) return true;
    }
    return false;
  };
  const auto fixed = [&](int y) { return rowsAlike(before.row(y), after.row(y), columns); };
  int header = 0;
  while (header < cap && (fixed(header) || plainRow(after.row(header)) || !explained(before, header, 1))) ++header;
  int footer = 0;
  while (footer < cap &&
         (fixed(L - 1 - footer) || plainRow(before.row(L - 1 - footer)) || !explained(after, L - 1 - footer, -1)))
    ++footer;
  return {header, footer};
}

// Whether any row between `from` and `to` reads otherwise than the same row of the previous frame: the page
// moved there. A frame that changed only in bands that changed in place (a window's title bar and edges as it
// loses the focus) shows the page where it stood.
bool movedBetween(const ScrollStitcher::Samples& before, const ScrollStitcher::Samples& after,
                  const std::vector<int>& columns, int from, int to) {
  for (int y = from; y < to; ++y) {
    if (!rowsAlike(before.row(y), after.row(y), columns)) return true;
  }
  return false;
}

// The footer of a join by `shift`: at least `footer` rows, and beyond them the trailing rows of the previous frame
// that the shift does not explain, no better than a match may score (a window's edge drawn in another colour in
// the first frame than in the next): kept, they would lie over page rows the new frame shows. None when such rows
// run on past a quarter of the frame or past what the new frame shows below its `header`: the join cannot be made
// exactly.
std::optional<int> joinFooter(const ScrollStitcher::Samples& before, const ScrollStitcher::Samples& after,
                              const std::vector<int>& columns, int shift, int header, int footer) {
  const int L = before.length;
  int band = footer;
  while (rowDifference(before.row(L - 1 - band), after.row(L - 1 - band - shift), columns) >= worstMatch) {
    if (++band > L / 4 || L - band - shift < header) return std::nullopt;
  }
  return band;
}

int colour15(const std::uint8_t* pixel) { return (pixel[0] / 8) * 1024 + (pixel[1] / 8) * 32 + pixel[2] / 8; }

// The most frequent colour of the middle half of a frame (even sample columns); ties go to the lower value.
int dominantColour(const ScrollStitcher::Samples& frame) {
  const int length = frame.length;
  const int k = std::max(length, 32) / 32;
  std::map<int, int> counts;
  for (int y = length / 4; y < length - length / 4; y += k) {
    for (int c = 0; c < sampleWidth; c += 2) ++counts[colour15(frame.row(y) + c * 4)];
  }
  int best = -1, bestCount = 0;
  for (const auto& [colour, count] : counts) {
    if (count > bestCount) best = colour, bestCount = count;
  }
  return best;
}

bool rowsArePlain(const ScrollStitcher::Samples& frame, int from, int to, int colour) {
  for (int y = from; y < to; ++y) {
    for (int c = 0; c < sampleWidth; ++c) {
      if (colour15(frame.row(y) + c * 4) != colour) return false;
    }
  }
  return true;
}

// `headRows` leading rows of `head`, then `tailRows` rows of `tail` from `tailFrom`, along `axis`.
QImage joined(const QImage& head, int headRows, const QImage& tail, int tailFrom, int tailRows, ScrollAxis axis,
              const QColorSpace& colorSpace) {
  const bool vertical = axis == ScrollAxis::vertical;
  const int across = vertical ? head.width() : head.height();
  const int total = headRows + tailRows;
  QImage result(vertical ? across : total, vertical ? total : across, QImage::Format_ARGB32_Premultiplied);
  if (result.isNull()) return result;
  if (vertical) {
    const std::size_t rowBytes = std::size_t(across) * 4;
    for (int y = 0; y < headRows; ++y) std::memcpy(result.scanLine(y), head.constScanLine(y), rowBytes);
    for (int y = 0; y < tailRows; ++y) {
      std::memcpy(result.scanLine(headRows + y), tail.constScanLine(tailFrom + y), rowBytes);
    }
  } else {
    for (int y = 0; y < across; ++y) {
      auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
      std::memcpy(out, head.constScanLine(y), std::size_t(headRows) * 4);
      std::memcpy(out + headRows, reinterpret_cast<const std::uint32_t*>(tail.constScanLine(y)) + tailFrom,
                  std::size_t(tailRows) * 4);
    }
  }
  result.setColorSpace(colorSpace);
  return result;
}

}  // namespace

QString StitchError::message() const {
  switch (kind) {
    case Kind::noOverlap:
      return L10n::localized(QStringLiteral(
          "The overlap couldn't be matched reliably. Scroll less between frames, or enter the overlap in pixels."));
    case Kind::sizeMismatch:
      return L10n::localized(
          QStringLiteral("The capture area or display scaling changed. Start the scrolling capture again."));
    case Kind::limitReached:
      return L10n::localized(
          QStringLiteral("The capture reached the 60,000 px height or 100-megapixel limit. Finish to keep it."));
    case Kind::imageUnavailable:
      return CaptureError::imageUnavailable().message();
  }
  return {};
}

int lengthAlong(const QSize& size, ScrollAxis axis) {
  return axis == ScrollAxis::vertical ? size.height() : size.width();
}
int sizeAcross(const QSize& size, ScrollAxis axis) {
  return axis == ScrollAxis::vertical ? size.width() : size.height();
}

ScrollStitcher::ScrollStitcher(const QImage& first, int maxLength, std::optional<ScrollAxis> axis)
    : image_(premultiplied(first)),
      previous_(image_),
      maxLength_(maxLength),
      axis_(axis.value_or(ScrollAxis::vertical)),
      isAxisSettled_(axis.has_value()),
      findsAxis_(!axis.has_value()),
      frameBottoms_{lengthAlong(first.size(), axis_)},
      tail_(lengthAlong(first.size(), axis_)) {
  const QColorSpace space = first.colorSpace();
  image_.setColorSpace(space.isValid() ? space : QColorSpace(QColorSpace::SRgb));
  previous_ = image_;
}

ScrollStitcher::Samples ScrollStitcher::samples(const QImage& frame, ScrollAxis axis) {
  Samples strip;
  strip.length = lengthAlong(frame.size(), axis);
  strip.pixels.resize(std::size_t(strip.length) * sampleRowBytes);
  if (axis == ScrollAxis::vertical) {
    const QImage scaled = frame.scaled(sampleWidth, strip.length, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < strip.length; ++y) {
      std::memcpy(strip.pixels.data() + std::size_t(y) * sampleRowBytes, scaled.constScanLine(y), sampleRowBytes);
    }
  } else {
    const QImage scaled = frame.scaled(strip.length, sampleWidth, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Sample row j holds frame column j from top to bottom.
    for (int y = 0; y < sampleWidth; ++y) {
      const std::uint8_t* line = scaled.constScanLine(y);
      for (int x = 0; x < strip.length; ++x) {
        std::memcpy(strip.pixels.data() + std::size_t(x) * sampleRowBytes + y * 4, line + x * 4, 4);
      }
    }
  }
  return strip;
}

int ScrollStitcher::length() const { return frameBottoms_.back(); }

const ScrollStitcher::Samples& ScrollStitcher::previousSamples(ScrollAxis axis) {
  if (!previousSamples_ || previousSamples_->frame != previous_.cacheKey() || previousSamples_->axis != axis) {
    previousSamples_ = CachedSamples{previous_.cacheKey(), axis, samples(previous_, axis)};
  }
  return previousSamples_->samples;
}

ScrollStitcher::Candidate ScrollStitcher::tryAxis(const QImage& frame, ScrollAxis axis, std::optional<int> overlap) {
  Candidate result;
  const Samples& before = previousSamples(axis);
  result.samples = samples(frame, axis);
  const Samples& after = result.samples;
  const int storedHeader = axis == axis_ ? header_ : 0;
  const int storedFooter = axis == axis_ ? footer_ : 0;
  const int L = before.length;

  const int rowStep = L < 64 ? 1 : L / 64;
  const std::vector<int> steady = steadyColumns(before, after);
  std::vector<int> columns = changingColumns(before, after, steady, rowStep);
  double change = meanChange(before, after, columns, rowStep);
  // Sampled rows can all miss the one place where two frames differ (a page whose lines look alike but one,
  // scrolled by whole lines): only a look at every row calls the frame a duplicate.
  if (!overlap && change < 0.5) {
    columns = changingColumns(before, after, steady, 1);
    change = meanChange(before, after, columns, 1);
    if (change < 0.5) {
      result.duplicate = true;
      return result;
    }
  }

  int header = fixedBand(before, after, columns, false);
  int footer = fixedBand(before, after, columns, true);
  result.error = StitchError{StitchError::Kind::noOverlap};

  if (!overlap) {
    const auto [changedHeader, changedFooter] = changedBands(before, after, columns);
    // The page did not move: only bands changed in place. Matched, alike rows would give a shift of a row or
    // two (and the automatic step a wheel click worth as much).
    if (!movedBetween(before, after, steady, changedHeader, L - changedFooter)) {
      result.duplicate = true;
      return result;
    }
    std::optional<int> shift = bestShift(before, after, columns, steady, header, footer);
    // Bands that read the same in both frames may be lines that look alike, scrolled by whole lines, rather
    // than a sticky header or footer: without them the match may hold, and then the bands scrolled too.
    if (!shift && (header > 0 || footer > 0)) {
      const std::optional<int> unbanded = bestShift(before, after, columns, steady, 0, 0);
      if (unbanded && bandsScrolled(before, after, steady, *unbanded, header, footer)) {
        shift = unbanded;
        header = footer = 0;
      }
    }
    // Bands that changed in place score badly at every shift alike, which can lift the true shift over the bar
    // or leave alike lines below them without a clear winner: matched without them, the rows that scrolled decide.
    if (!shift && (changedHeader > header || changedFooter > footer)) {
      header = std::max(header, changedHeader);
      footer = std::max(footer, changedFooter);
      shift = bestShift(before, after, columns, steady, header, footer);
    }
    if (!shift) return result;
    const std::optional<int> joined = joinFooter(before, after, steady, *shift, header, footer);
    if (!joined) return result;
    result.match = Match{*shift, header, *joined};
    return result;
  }

  const int o = *overlap;
  if (o <= 0 || o >= L) return result;
  if (change < 0.5) header = storedHeader, footer = storedFooter;
  if (o <= header + footer) {
    const int colour = dominantColour(before);
    if (header > 0 && rowsArePlain(before, 0, header, colour)) header = 0;
    if (footer > 0 && rowsArePlain(before, L - footer, L, colour)) footer = 0;
    if (o <= header + footer) return result;
  }
  result.match = Match{L - o, header, footer};
  return result;
}

std::expected<bool, StitchError> ScrollStitcher::append(const QImage& input, std::optional<int> overlap,
                                                        std::optional<ScrollAxis> scrolled) {
  if (input.size() != previous_.size()) return std::unexpected(StitchError{StitchError::Kind::sizeMismatch});
  const QImage frame = premultiplied(input);
  std::vector<ScrollAxis> axes;
  if (isAxisSettled_) axes = {axis_};
  else if (!overlap && scrolled == ScrollAxis::horizontal) axes = {ScrollAxis::horizontal, ScrollAxis::vertical};
  else if (!overlap) axes = {ScrollAxis::vertical, ScrollAxis::horizontal};
  else axes = {scrolled.value_or(axis_)};
  std::erase_if(axes, [&](ScrollAxis a) {
    return lengthAlong(frame.size(), a) < 80 || sizeAcross(frame.size(), a) < 40;
  });
  if (axes.empty()) return std::unexpected(StitchError{StitchError::Kind::sizeMismatch});

  std::optional<StitchError> firstError;
  for (ScrollAxis axis : axes) {
    Candidate candidate = tryAxis(frame, axis, overlap);
    if (candidate.duplicate) return false;
    if (candidate.match) return compose(frame, axis, *candidate.match, candidate.samples);
    if (!firstError) firstError = candidate.error;
  }
  return std::unexpected(*firstError);
}

std::expected<bool, StitchError> ScrollStitcher::compose(const QImage& frame, ScrollAxis axis, const Match& match,
                                                         const Samples& frameSamples) {
  const int current = frameCount_ == 1 ? lengthAlong(image_.size(), axis) : length();
  const int across = sizeAcross(frame.size(), axis);
  const int newLength = current + match.shift;
  if (!fitsLimits(newLength, across, maxLength_)) {
    return std::unexpected(StitchError{StitchError::Kind::limitReached});
  }
  const int L = lengthAlong(frame.size(), axis);
  const int tailRows = match.footer + match.shift;
  QImage composed = joined(image_, current - match.footer, frame, L - tailRows, tailRows, axis, image_.colorSpace());
  if (composed.isNull()) return std::unexpected(StitchError{StitchError::Kind::imageUnavailable});

  undo_ = Undo{current, previous_, match.footer, frameCount_ == 1 ? lengthAlong(previous_.size(), axis) : tail_};
  if (frameCount_ == 1) frameBottoms_ = {current};
  image_ = composed;
  previous_ = frame;
  previousSamples_ = CachedSamples{previous_.cacheKey(), axis, frameSamples};
  ++frameCount_;
  tail_ = tailRows;
  header_ = match.header;
  footer_ = match.footer;
  axis_ = axis;
  isAxisSettled_ = true;
  overlaps_.push_back(double(L - match.shift) / L);
  frameBottoms_.push_back(newLength);
  return true;
}

bool ScrollStitcher::removeLast() {
  if (!undo_ || undo_->tail < undo_->footer || frameCount_ < 2) return false;
  const QImage& old = undo_->previous;
  const int L = lengthAlong(old.size(), axis_);
  QImage rebuilt = joined(image_, undo_->length - undo_->footer, old, L - undo_->footer, undo_->footer, axis_,
                          image_.colorSpace());
  if (rebuilt.isNull()) return false;
  image_ = rebuilt;
  previous_ = old;
  tail_ = undo_->tail;
  --frameCount_;
  overlaps_.pop_back();
  frameBottoms_.pop_back();
  undo_.reset();
  if (findsAxis_ && frameCount_ == 1) isAxisSettled_ = false;
  return true;
}

struct ScrollStitcher::Snapshot {
  QImage image, previous;
  int frameCount, header, footer, tail;
  std::vector<double> overlaps;
  std::vector<int> frameBottoms;
  std::optional<Undo> undo;
  ScrollAxis axis;
  bool settled;
};

std::optional<std::expected<bool, StitchError>> ScrollStitcher::restitchLast(int overlap) {
  const Snapshot kept{image_, previous_, frameCount_, header_, footer_, tail_, overlaps_, frameBottoms_,
                      undo_,  axis_,     isAxisSettled_};
  if (!removeLast()) return std::nullopt;
  const std::expected<bool, StitchError> appended = append(kept.previous, overlap, std::nullopt);
  if (appended && *appended) return appended;
  image_ = kept.image;
  previous_ = kept.previous;
  frameCount_ = kept.frameCount;
  header_ = kept.header;
  footer_ = kept.footer;
  tail_ = kept.tail;
  overlaps_ = kept.overlaps;
  frameBottoms_ = kept.frameBottoms;
  undo_ = kept.undo;
  axis_ = kept.axis;
  isAxisSettled_ = kept.settled;
  return appended;
}

int ScrollStitcher::largestShift(int length, int header, int footer) {
  const int minimumOverlap = length < 200 ? 40 : length / 5;
  return std::max(length - header - footer - minimumOverlap, 1);
}

bool ScrollStitcher::fitsLimits(int length, int across, int maxLength) {
  return length <= maxLength && double(length) * across <= maxPixels;
}

double ScrollStitcher::usage() const {
  return std::max(double(length()) / maxLength_, double(image_.width()) * image_.height() / maxPixels);
}

ScrollStitchState ScrollStitcher::state() const {
  return ScrollStitchState{image_,
                           frameCount_,
                           overlaps_,
                           frameBottoms_,
                           header_,
                           footer_,
                           previous_.height(),
                           previous_.width(),
                           usage(),
                           undo_ && undo_->tail >= undo_->footer,
                           axis_,
                           isAxisSettled_};
}

}  // namespace pictavo
