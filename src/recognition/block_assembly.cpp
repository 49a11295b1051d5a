#include "recognition/block_assembly.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

struct WorkingBlock {
  QString text;
  QRectF box;
  QStringList lines;
};

bool isASCII(QChar c) { return c.unicode() < 0x80; }

// The block order is not a strict weak order (tops within 0.01 chain), so std::sort may not be given it: a
// stable insertion sort only ever compares neighbours and stays safe.
template <typename T, typename Before>
void insertionSort(std::vector<T>& items, Before before) {
  for (std::size_t i = 1; i < items.size(); ++i) {
    T item = std::move(items[i]);
    std::size_t j = i;
    while (j > 0 && before(item, items[j - 1])) {
      items[j] = std::move(items[j - 1]);
      --j;
    }
    items[j] = std::move(item);
  }
}

}  // namespace

std::vector<RecognizedBlock> CaptureRecognition::assembleBlocks(const std::vector<NormalisedLine>& input,
                                                                double scale) {
  std::vector<NormalisedLine> lines = input;
  if (scale != 1) {
    for (auto& line : lines)
      line.box = QRectF(line.box.left(), line.box.top() * scale, line.box.width(), line.box.height() * scale);
  }
  // maxY (the box's bottom() in Qt terms, y up here) highest first; a plain total order on doubles.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const NormalisedLine& a, const NormalisedLine& b) { return a.box.bottom() > b.box.bottom(); });
  std::vector<WorkingBlock> blocks;
  for (const auto& line : lines) {
    const QRectF& l = line.box;
    auto taker = std::find_if(blocks.rbegin(), blocks.rend(), [&](const WorkingBlock& block) {
      const double gap = block.box.top() - l.bottom();
      const double h = std::max(0.001, l.height());
      const bool vertical = -0.5 * h < gap && gap < 0.9 * h;
      const double overlap = std::min(block.box.right(), l.right()) - std::max(block.box.left(), l.left());
      return vertical && overlap > 0.3 * std::min(l.width(), block.box.width());
    });
    if (taker == blocks.rend()) {
      blocks.push_back({line.text, l, {line.text}});
      continue;
    }
    const bool spaced = !line.text.isEmpty() && !taker->text.isEmpty() && isASCII(line.text.front()) &&
                        isASCII(taker->text.back());
    taker->text += (spaced ? QStringLiteral(" ") : QString()) + line.text;
    taker->lines << line.text;
    taker->box = taker->box.united(l);
  }
  insertionSort(blocks, [](const WorkingBlock& a, const WorkingBlock& b) {
    if (std::abs(a.box.bottom() - b.box.bottom()) > 0.01) return a.box.bottom() > b.box.bottom();
    return a.box.left() < b.box.left();
  });
  std::vector<RecognizedBlock> result;
  for (auto& block : blocks) {
    QRectF box = block.box;
    if (1 / scale != 1) box = QRectF(box.left(), box.top() / scale, box.width(), box.height() / scale);
    result.push_back({block.text, box, block.lines});
  }
  return result;
}

}  // namespace pictavo
