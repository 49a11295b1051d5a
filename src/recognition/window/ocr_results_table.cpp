#include "recognition/window/ocr_results_table.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace pictavo {

OCRResultsTable::OCRResultsTable(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
  useThemedScrollBars(this);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(false);
  setFocusPolicy(Qt::NoFocus);
  setWidget(content_);
  // The column paints its own background (setWidget turned the content's fill on).
  content_->setAutoFillBackground(false);
}

void OCRResultsTable::reloadData() {
  for (Row& row : rows_) {
    if (!row.view) continue;
    row.view->hide();
    if (std::find(reusable_.begin(), reusable_.end(), row.view) == reusable_.end()) reusable_.push_back(row.view);
  }
  rows_.clear();
  std::erase_if(reusable_, [](const QPointer<QWidget>& view) { return !view; });
  const int count = source_ ? source_->numberOfRows() : 0;
  for (int r = 0; r < count; ++r) {
    Row row;
    row.height = std::max(1, int(std::ceil(source_->heightOfRow(r))));
    row.view = source_->viewForRow(r);
    if (row.view) {
      std::erase(reusable_, row.view);
      row.view->setParent(content_);
    }
    rows_.push_back(row);
  }
  place();
}

QWidget* OCRResultsTable::makeReusableView(const QString& identifier) {
  for (const QPointer<QWidget>& view : reusable_) {
    if (view && view->objectName() == identifier) return view;
  }
  return nullptr;
}

void OCRResultsTable::noteHeightOfRowsChanged() {
  for (int r = 0; r < int(rows_.size()); ++r) rows_[std::size_t(r)].height = std::max(1, int(std::ceil(source_->heightOfRow(r))));
  place();
}

QWidget* OCRResultsTable::viewAtRow(int row) const {
  return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].view.data() : nullptr;
}

QRect OCRResultsTable::rectOfRow(int row) const {
  if (row < 0 || row >= int(rows_.size())) return {};
  int y = 0;
  for (int r = 0; r < row; ++r) y += rows_[std::size_t(r)].height;
  return QRect(0, y, viewport()->width(), rows_[std::size_t(row)].height);
}

void OCRResultsTable::scrollRowToVisible(int row) {
  const QRect r = rectOfRow(row);
  if (r.isNull()) return;
  ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2);
}

void OCRResultsTable::scrollToTop() { verticalScrollBar()->setValue(0); }

void OCRResultsTable::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  place();
}

// Painted at each paint, so the column follows the appearance.
void OCRResultsTable::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), QColor(Theme::controlSurface()));
}

void OCRResultsTable::place() {
  const int width = viewport()->width();
  int y = 0;
  for (const Row& row : rows_) {
    if (row.view) {
      row.view->setGeometry(0, y, width, row.height);
      row.view->show();
    }
    y += row.height;
  }
  content_->resize(width, std::max(y, 1));
}

}  // namespace pictavo
