#include "library/library_chip_flow.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace pictavo {

LibraryChipFlow::Placement LibraryChipFlow::place(const std::vector<QSizeF>& items, const std::vector<QSizeF>& trailing,
                                                  double width, double spacing, double trailingSpacing) {
  Placement placement;
  double x = 0;
  double y = 0;
  double rowHeight = 0;
  for (const QSizeF& size : items) {
    if (x > 0 && x + size.width() > width) {
      y += rowHeight + spacing;
      rowHeight = 0;
      x = 0;
    }
    placement.items.emplace_back(QPointF(x, y), size);
    x += size.width() + spacing;
    rowHeight = std::max(rowHeight, size.height());
  }
  if (!trailing.empty()) {
    double total = (trailing.size() - 1) * trailingSpacing;
    double tallest = 0;
    for (const QSizeF& size : trailing) {
      total += size.width();
      tallest = std::max(tallest, size.height());
    }
    if (x > 0 && x + total > width) {
      y += rowHeight + spacing;
      rowHeight = 0;
    }
    rowHeight = std::max(rowHeight, tallest);
    double tx = std::max(width - total, 0.0);
    for (const QSizeF& size : trailing) {
      placement.trailing.emplace_back(QPointF(tx, y + (rowHeight - size.height()) / 2), size);
      tx += size.width() + trailingSpacing;
    }
  }
  placement.height = std::max(y + rowHeight, minimumHeight);
  return placement;
}

LibraryChipFlow::LibraryChipFlow(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void LibraryChipFlow::setItems(const QList<QWidget*>& items) {
  for (QWidget* old : items_) old->setParent(nullptr);
  items_ = items;
  for (QWidget* item : items_) {
    item->setParent(this);
    item->show();
  }
  relayout();
}

void LibraryChipFlow::setTrailingItems(const QList<QWidget*>& items) {
  for (QWidget* old : trailingItems_) old->setParent(nullptr);
  trailingItems_ = items;
  for (QWidget* item : trailingItems_) {
    item->setParent(this);
    item->show();
  }
  relayout();
}

LibraryChipFlow::Placement LibraryChipFlow::placementAt(double width) const {
  std::vector<QSizeF> items;
  std::vector<QSizeF> trailing;
  for (const QWidget* item : items_) items.push_back(itemSize(item));
  for (const QWidget* item : trailingItems_) trailing.push_back(itemSize(item));
  return place(items, trailing, width, spacing_, trailingSpacing_);
}

QSize LibraryChipFlow::sizeHint() const { return {0, int(std::ceil(contentHeight_))}; }

int LibraryChipFlow::heightForWidth(int width) const { return int(std::ceil(placementAt(width).height)); }

void LibraryChipFlow::relayout() {
  const Placement placement = placementAt(width());
  for (int i = 0; i < items_.size(); ++i) items_[i]->setGeometry(placement.items[i].toRect());
  for (int i = 0; i < trailingItems_.size(); ++i) trailingItems_[i]->setGeometry(placement.trailing[i].toRect());
  if (std::abs(placement.height - contentHeight_) > 0.5) {
    contentHeight_ = placement.height;
    updateGeometry();
  }
}

void LibraryChipFlow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

bool LibraryChipFlow::event(QEvent* event) {
  // A chip or button whose size changed asks its parent for layout.
  if (event->type() == QEvent::LayoutRequest) relayout();
  return QWidget::event(event);
}

}  // namespace pictavo
