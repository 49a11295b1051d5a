#include "recognition/tile_line_merging.h"

#include "recognition/recognition_cancellation.h"
#include "recognition/text_graphemes.h"

#include <algorithm>

namespace pictavo {

namespace {

bool linesOverlap(const TileLine& a, const TileLine& b) {
  const QRectF both = a.rect.intersected(b.rect);
  if (both.isNull() || both.isEmpty()) return false;
  return both.height() >= 0.5 * std::min(a.rect.height(), b.rect.height()) &&
         both.width() >= 0.5 * std::min(a.rect.width(), b.rect.width());
}

bool isCancelled(const RecognitionCancellation* cancellation) {
  return cancellation && cancellation->isCancelled();
}

}  // namespace

std::vector<TileLine> CaptureRecognition::dedupeTileLines(const std::vector<TileLine>& lines) {
  std::vector<TileLine> kept;
  for (const TileLine& line : lines) {
    bool duplicate = false;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
      if (it->tile < line.tile - 1) break;
      if (it->tile == line.tile - 1 && linesOverlap(*it, line)) {
        if (line.depth > it->depth) *it = line;
        duplicate = true;
        break;
      }
    }
    if (!duplicate) kept.push_back(line);
  }
  return kept;
}

Recognized<std::vector<TileLine>> CaptureRecognition::mergeSeamLines(std::vector<TileLine> list,
                                                                     std::vector<TileLine> seamLines,
                                                                     const RecognitionCancellation* cancellation) {
  if (isCancelled(cancellation)) return std::unexpected(RecognitionError::cancelled());
  std::stable_sort(seamLines.begin(), seamLines.end(),
                   [](const TileLine& a, const TileLine& b) { return a.depth > b.depth; });
  for (const TileLine& seam : seamLines) {
    if (isCancelled(cancellation)) return std::unexpected(RecognitionError::cancelled());
    std::vector<std::size_t> overlapping;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (linesOverlap(list[i], seam)) overlapping.push_back(i);
    if (overlapping.empty()) {
      list.push_back(seam);
      continue;
    }
    QRectF united;
    qsizetype covered = 0;
    for (const std::size_t i : overlapping) {
      united = united.isNull() ? list[i].rect : united.united(list[i].rect);
      covered += visibleLength(list[i].text);
    }
    const double tolerance = 0.3 * std::min(seam.rect.height(), united.height());
    const qsizetype visible = visibleLength(seam.text);
    if (!(seam.rect.left() <= united.left() + tolerance && united.right() - tolerance <= seam.rect.right())) continue;
    const bool taken = overlapping.size() >= 2
                           ? visible >= std::max<qsizetype>(1, 9 * covered / 10)
                           : seam.rect.width() > united.width() + std::max(tolerance, 4.0) && visible > covered;
    if (!taken) continue;
    for (auto it = overlapping.rbegin(); it != overlapping.rend(); ++it) list.erase(list.begin() + std::ptrdiff_t(*it));
    list.push_back(seam);
  }
  std::stable_sort(list.begin(), list.end(), [](const TileLine& a, const TileLine& b) {
    if (a.rect.top() != b.rect.top()) return a.rect.top() < b.rect.top();
    return a.rect.left() < b.rect.left();
  });
  return list;
}

}  // namespace pictavo
