#include "foundation/widgets/layout/wrapping_row.h"

#include <QWidget>

#include <algorithm>

namespace pictavo {

WrappingRow::WrappingRow(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

WrappingRow::~WrappingRow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingRow::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* WrappingRow::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

int WrappingRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrappingRow::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrappingRow::sizeHint() const {
  int width = 0, height = 0, shown = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    width += item->sizeHint().width() + (shown++ ? spacing_ : 0);
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrappingRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int WrappingRow::arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  QList<QList<QLayoutItem*>> lines(1);
  int x = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const int width = item->sizeHint().width();
    if (!lines.back().isEmpty() && x + spacing_ + width > area.width()) {
      lines.append(QList<QLayoutItem*>());
      x = 0;
    }
    x += (lines.back().isEmpty() ? 0 : spacing_) + width;
    lines.back().append(item);
  }
  int y = area.top();
  for (const auto& line : lines) {
    if (line.isEmpty()) continue;
    int height = 0;
    for (const QLayoutItem* item : line) height = std::max(height, item->sizeHint().height());
    int left = area.left();
    for (QLayoutItem* item : line) {
      const QSize size(std::min(item->sizeHint().width(), area.width()), item->sizeHint().height());
      if (place) item->setGeometry(QRect(QPoint(left, y + (height - size.height()) / 2), size));
      left += size.width() + spacing_;
    }
    y += height + lineSpacing_;
  }
  const int used = y == area.top() ? 0 : y - lineSpacing_ - area.top();
  const QMargins m = contentsMargins();
  return used + m.top() + m.bottom();
}

}  // namespace pictavo
