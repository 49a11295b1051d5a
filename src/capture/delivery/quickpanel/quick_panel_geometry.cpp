#include "capture/delivery/quickpanel/quick_panel_geometry.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

QuickPanelMetrics QuickPanelMetrics::of(QuickOverlaySize size) {
  if (size == QuickOverlaySize::compact) return {256, 152, 48, 46, true};
  return {};
}

namespace QuickPanelGeometry {
namespace {

constexpr int headerHeight = 30;
constexpr int moreHeight = 28;
constexpr int gap = 8;

bool isTop(OverlayCorner corner) { return corner == OverlayCorner::topRight || corner == OverlayCorner::topLeft; }

}  // namespace

Frames frames(const Stack& stack) {
  const QuickPanelMetrics& m = stack.metrics;
  const int rowCount = std::max(0, stack.itemCount - 1);
  const int cardHeight = stack.newestIsRecording ? m.recordingCardHeight() : m.imageCardHeight();
  const bool showsHeader = stack.itemCount >= 2;
  Frames out;
  out.window = QSize(m.width + 2 * margin, rowCount * (m.rowHeight + gap) + cardHeight +
                                               (showsHeader ? headerHeight + gap : 0) +
                                               (stack.showsMore ? moreHeight + gap : 0) + 2 * margin);
  const int rootHeight = out.window.height();
  // Blocks go top-down; in the top corners the stack is mirrored so the card sits next to the screen corner.
  const auto place = [&](int y, int height) {
    QRect frame(margin, y, m.width, height);
    if (isTop(stack.corner)) frame.moveTop(rootHeight - (y + height));
    return frame;
  };
  int cursor = margin;
  if (showsHeader) {
    out.header = place(cursor, headerHeight);
    cursor += headerHeight + gap;
  }
  if (stack.showsMore) {
    out.more = place(cursor, moreHeight);
    cursor += moreHeight + gap;
  }
  for (int i = 0; i < rowCount; ++i) {
    out.rows.push_back(place(cursor, m.rowHeight));
    cursor += m.rowHeight + gap;
  }
  out.card = place(cursor, cardHeight);
  out.preview = QRect(out.card.x(), out.card.y(), m.width, m.previewHeight);
  return out;
}

QPoint windowOrigin(const QRect& visible, OverlayCorner corner, QSize window) {
  const int right = visible.x() + visible.width();
  const int bottom = visible.y() + visible.height();
  const int x = isRight(corner) ? right - screenInset - (window.width() - margin)
                                : visible.x() + screenInset - margin;
  const int y = isTop(corner) ? visible.y() + screenInset - margin
                              : bottom - (screenInset - margin) - window.height();
  return {x, y};
}

Footer footer(const QuickPanelMetrics& m, int chipWidth) {
  const int cardHeight = m.imageCardHeight();
  const int adj = int(std::lround((m.footerHeight - 52) / 2.0));
  const int textWidth = m.width - 32 - chipWidth;
  // The footer is measured from the card's bottom edge.
  const auto fromBottom = [&](int x, int y, int w, int h) { return QRect(x, cardHeight - y - h, w, h); };
  Footer out;
  out.progress = fromBottom(0, m.footerHeight, m.width, 3);
  out.title = fromBottom(12, 26 + adj, textWidth, 17);
  out.meta = fromBottom(12, 9 + adj, textWidth, 15);
  out.chip = fromBottom(m.width - 12 - chipWidth, (m.footerHeight - 22) / 2, chipWidth, 22);
  return out;
}

int rowThumbnailWidth(int rowHeight) { return std::min(int(std::lround((rowHeight - 12) * 1.6)), 64); }

RowParts row(QSize size) {
  const int thumb = rowThumbnailWidth(size.height());
  const int textX = thumb + 16;
  const int middle = size.height() / 2;
  RowParts out;
  out.thumbnail = QRect(6, 6, thumb, size.height() - 12);
  out.title = QRect(textX, size.height() - (middle + 1) - 17, size.width() - textX - 12, 17);
  out.meta = QRect(textX, size.height() - (middle - 16) - 15, size.width() - textX - 12, 15);
  return out;
}

VideoParts videoCard(QSize size, bool compact, QSize buttonSize, int chipWidth, int toolCount) {
  const int w = size.width();
  const int h = size.height();
  const int previewHeight = compact ? 140 : 180;
  const int chipSpace = chipWidth > 0 ? chipWidth + 8 : 0;
  VideoParts out;
  out.preview = QRect(0, 0, w, previewHeight);
  out.close = QRect(QPoint(w - 8 - buttonSize.width(), 8), buttonSize);
  out.link = QRect(QPoint(out.close.x() - 6 - buttonSize.width(), 8), buttonSize);
  out.title = QRect(12, previewHeight + 10, w - 24 - chipSpace, 17);
  out.meta = QRect(12, previewHeight + 10 + 17 + 2, w - 24 - chipSpace, 15);
  out.chip = QRect(w - 12 - chipWidth, previewHeight + 32 - 22, chipWidth, 22);
  if (toolCount > 0) {
    const int toolWidth = (w - 16 - 4 * (toolCount - 1)) / toolCount;
    const int toolHeight = compact ? 28 : 48;
    for (int i = 0; i < toolCount; ++i)
      out.tools.emplace_back(8 + i * (toolWidth + 4), h - 10 - toolHeight, toolWidth, toolHeight);
  }
  return out;
}

OverlayButtons overlayButtons(QSize preview, int copyWidth, int saveWidth) {
  const int w = preview.width();
  const int h = preview.height();
  const QSize small(28, 28);
  OverlayButtons out;
  out.close = QRect(QPoint(10, 10), small);
  out.more = QRect(QPoint(w - 38, 10), small);
  out.edit = QRect(QPoint(w - 72, 10), small);
  const int pairWidth = copyWidth + 10 + saveWidth;
  const int pairX = int(std::lround((w - pairWidth) / 2.0));
  const int pairY = int(std::lround(h / 2.0 - 17));
  out.copy = QRect(pairX, pairY, copyWidth, 34);
  out.save = QRect(pairX + copyWidth + 10, pairY, saveWidth, 34);
  out.pin = QRect(QPoint(10, h - 38), small);
  out.recognize = QRect(QPoint(44, h - 38), small);
  out.beautify = QRect(QPoint(78, h - 38), small);
  out.link = QRect(QPoint(112, h - 38), small);
  return out;
}

DragHint dragHint(QSize preview, int labelWidth, std::optional<int> linkRight) {
  const int w = preview.width();
  const int h = preview.height();
  const bool hidden = linkRight.value_or(0) + 8 > w - 10 - labelWidth - 20;
  DragHint out;
  if (!hidden) out.label = QRect(w - 10 - labelWidth, h - 14 - 16, labelWidth, 16);
  const int iconX = hidden ? w - 26 : w - 10 - labelWidth - 20;
  out.icon = QRect(iconX, h - 13 - 18, 16, 18);
  return out;
}

}  // namespace QuickPanelGeometry
}  // namespace pictavo
