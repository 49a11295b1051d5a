#include "recognition/text_rows.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace pictavo::TextRows {

namespace {

bool shareRow(const QRect& a, const QRect& b) {
  const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
  return overlap >= 0.5 * std::min(a.height(), b.height());
}

double pitch(const Piece& piece) { return piece.characters > 0 ? double(piece.box.width()) / piece.characters : 0; }

struct Sets {
  std::vector<int> parent;
  explicit Sets(std::size_t count) : parent(count) { std::iota(parent.begin(), parent.end(), 0); }
  int root(int at) {
    while (parent[std::size_t(at)] != at) at = parent[std::size_t(at)] = parent[std::size_t(parent[std::size_t(at)])];
    return at;
  }
  void join(int a, int b) { parent[std::size_t(root(a))] = root(b); }
};

bool overlapsVertically(const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

double gutter(Spacing a, Spacing b) {
  const bool monospaced = a != Spacing::proportional && b != Spacing::proportional &&
                          (a == Spacing::monospaced || b == Spacing::monospaced);
  return monospaced ? monospacedGutter : proportionalGutter;
}

// What most lines whose spacing is known have, by their characters; unknown when none is.
Spacing pageSpacing(const std::vector<Piece>& pieces) {
  long monospaced = 0, proportional = 0;
  for (const Piece& piece : pieces) {
    if (piece.spacing == Spacing::monospaced) monospaced += piece.characters;
    if (piece.spacing == Spacing::proportional) proportional += piece.characters;
  }
  if (monospaced == proportional) return Spacing::unknown;
  return monospaced > proportional ? Spacing::monospaced : Spacing::proportional;
}

}  // namespace

Spacing spacing(const std::vector<std::vector<double>>& words) {
  std::vector<double> steps;
  for (const auto& middles : words)
    for (std::size_t i = 1; i < middles.size(); ++i) steps.push_back(middles[i] - middles[i - 1]);
  if (steps.size() < 3) return Spacing::unknown;
  std::vector<double> sorted = steps;
  std::ranges::nth_element(sorted, sorted.begin() + std::ptrdiff_t(sorted.size() / 2));
  const double pitch = sorted[sorted.size() / 2];
  if (pitch <= 0) return Spacing::unknown;
  // Ink middles sit a pixel or so off the cell's middle at small sizes (an "l" beside an "m").
  const double tolerance = std::max(0.15 * pitch, 1.0);
  const auto even = std::ranges::count_if(steps, [&](double step) { return std::abs(step - pitch) <= tolerance; });
  return double(even) >= 0.85 * double(steps.size()) ? Spacing::monospaced : Spacing::proportional;
}

BlankWidth blankWidth(const QImage& page) {
  return [page](const QRect& area) {
    const QRect inside = area & page.rect();
    int widest = 0, run = 0;
    for (int x = inside.left(); x <= inside.right(); ++x) {
      bool ink = false;
      for (int y = inside.top(); y <= inside.bottom() && !ink; ++y) ink = page.constScanLine(y)[x] < 128;
      run = ink ? 0 : run + 1;
      widest = std::max(widest, run);
    }
    return widest;
  };
}

std::vector<QRect> rowRegions(const std::vector<Piece>& pieces, const std::vector<QRect>& blocks, QSize page,
                              const BlankWidth& blank) {
  const std::size_t count = blocks.size();
  const Spacing usual = pageSpacing(pieces);
  const auto spacingOf = [usual](const Piece& piece) { return piece.spacing == Spacing::unknown ? usual : piece.spacing; };
  std::vector<bool> hasText(count, false);
  for (const Piece& piece : pieces)
    if (piece.characters > 0 && std::size_t(piece.block) < count) hasText[std::size_t(piece.block)] = true;

  // The narrowest gap between two blocks over the rows they share, in column gutters.
  std::map<std::pair<int, int>, double> narrowest;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      const Piece& a = pieces[i];
      const Piece& b = pieces[j];
      if (std::size_t(a.block) >= count || std::size_t(b.block) >= count || !shareRow(a.box, b.box)) continue;
      const double pa = pitch(a), pb = pitch(b);
      const double step = pa > 0 && pb > 0 ? (pa + pb) / 2 : std::max(pa, pb);
      if (step <= 0) continue;
      // Negative where one lies over the other.
      const int left = std::min(a.box.right(), b.box.right()) + 1, right = std::max(a.box.left(), b.box.left()) - 1;
      int gap = right - left + 1;
      if (blank && gap > 0)
        gap = blank(QRect(QPoint(left, std::max(a.box.top(), b.box.top())), QPoint(right, std::min(a.box.bottom(), b.box.bottom()))));
      const auto key = std::minmax(a.block, b.block);
      const auto found = narrowest.find(key);
      // In gutters of the pair's kind of text.
      const double gutters = gap / step / gutter(spacingOf(a), spacingOf(b));
      if (found == narrowest.end() || gutters < found->second) narrowest[key] = gutters;
    }
  }
  Sets sets(count);
  std::vector<bool> joined(count, false);
  for (const auto& [pair, gutters] : narrowest) {
    if (gutters >= 1) continue;
    sets.join(pair.first, pair.second);
    joined[std::size_t(pair.first)] = joined[std::size_t(pair.second)] = true;
  }

  // Each joined set takes in every block that lies within it, until none is left.
  std::map<int, QRect> regions;
  for (std::size_t block = 0; block < count; ++block)
    if (joined[block]) regions[sets.root(int(block))] |= blocks[block];
  for (bool grew = true; grew;) {
    grew = false;
    for (auto& [root, region] : regions) {
      for (std::size_t block = 0; block < count; ++block) {
        if (sets.root(int(block)) == root || !region.contains(blocks[block].center())) continue;
        const int other = sets.root(int(block));
        sets.join(int(block), root);
        if (regions.contains(other)) {
          region |= regions[other];
          regions.erase(other);
        }
        region |= blocks[block];
        grew = true;
        break;
      }
      if (grew) break;
    }
  }

  std::vector<QRect> found;
  const QRect bounds(QPoint(0, 0), page);
  for (const auto& [root, region] : regions) {
    // Sideways to the next block with text that is not part of it, or to the page's edge.
    int left = 0, right = page.width() - 1;
    for (std::size_t block = 0; block < count; ++block) {
      const QRect& other = blocks[block];
      if (!hasText[block] || sets.root(int(block)) == root || !overlapsVertically(other, region)) continue;
      if (other.right() < region.left()) left = std::max(left, other.right() + 1);
      if (other.left() > region.right()) right = std::min(right, other.left() - 1);
    }
    found.push_back(QRect(QPoint(left, region.top() - 2), QPoint(right, region.bottom() + 2)) & bounds);
  }
  // Parts that came to meet are read as one, so no line is read twice.
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (std::size_t j = i + 1; j < found.size(); ++j) {
      if (!found[i].intersects(found[j])) continue;
      found[i] |= found[j];
      found.erase(found.begin() + std::ptrdiff_t(j));
      j = i;
    }
  }
  return found;
}

}  // namespace pictavo::TextRows
