#include "mainui/grid.h"

#include "mainui/grid_sizing.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace pictavo::MainUI {

Grid::Grid(double minColumnWidth, double rowHeight, double spacing, QWidget* parent)
    : QWidget(parent), minColumnWidth_(minColumnWidth), rowHeight_(rowHeight), spacing_(spacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void Grid::setMaxColumns(int columns) {
  maxColumns_ = std::max(1, columns);
  invalidateLayout();
}

void Grid::setItems(const QList<QWidget*>& items) {
  for (QWidget* old : items_) {
    if (!items.contains(old)) delete old;
  }
  items_ = items;
  for (QWidget* item : items_) {
    item->setParent(this);
    item->setGeometry(0, 0, int(minColumnWidth_), int(std::max(1.0, rowHeight_)));
    item->show();
  }
  invalidateLayout();
}

void Grid::invalidateLayout() {
  lastWidth_ = -1;
  layoutItems();
  updateGeometry();
}

int Grid::columns(double width) const {
  const double fit = (width + spacing_) / (minColumnWidth_ + spacing_);
  const int whole = fit >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(fit);
  return std::min(maxColumns_, std::max(1, whole));
}

double Grid::columnWidth(double width) const {
  const int count = columns(width);
  return std::floor((width - (count - 1) * spacing_) / count);
}

double Grid::effectiveRowHeight(double width) const {
  const double column = columnWidth(width);
  double height = rowHeight_;
  for (const QWidget* item : items_) {
    if (const auto* sizing = dynamic_cast<const GridSizing*>(item)) {
      height = std::max(height, std::ceil(sizing->preferredHeight(column)));
    }
  }
  return height;
}

double Grid::contentHeight(double width) const {
  if (items_.isEmpty()) return 0;
  const int count = columns(width);
  const int rows = (int(items_.size()) + count - 1) / count;
  return rows * effectiveRowHeight(width) + (rows - 1) * spacing_;
}

QRect Grid::itemFrame(int index, double width) const {
  const int count = columns(width);
  const double column = columnWidth(width);
  const double row = effectiveRowHeight(width);
  return QRectF((column + spacing_) * (index % count), (row + spacing_) * (index / count), column, row).toRect();
}

QSize Grid::sizeHint() const {
  return {int(minColumnWidth_), int(std::ceil(contentHeight(std::max(minColumnWidth_, double(width())))))};
}

int Grid::heightForWidth(int width) const {
  return int(std::ceil(contentHeight(std::max(minColumnWidth_, double(width)))));
}

void Grid::layoutItems() {
  const double w = width();
  for (int i = 0; i < items_.size(); ++i) items_[i]->setGeometry(itemFrame(i, w));
}

void Grid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutItems();
  const double w = width();
  if (std::abs(w - lastWidth_) > 0.5) {
    lastWidth_ = w;
    updateGeometry();
  }
}

}  // namespace pictavo::MainUI
