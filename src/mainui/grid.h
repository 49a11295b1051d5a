#pragma once

#include <QList>
#include <QWidget>

#include <limits>

namespace pictavo::MainUI {

// Equal columns laid out by width, every frame computed arithmetically in one pass; the grid's height
// follows its width (height-for-width).
class Grid : public QWidget {
  Q_OBJECT

 public:
  Grid(double minColumnWidth, double rowHeight, double spacing, QWidget* parent = nullptr);

  double minColumnWidth() const { return minColumnWidth_; }
  double rowHeight() const { return rowHeight_; }
  double spacing() const { return spacing_; }
  int maxColumns() const { return maxColumns_; }
  // At least 1.
  void setMaxColumns(int columns);
  const QList<QWidget*>& items() const { return items_; }
  // Deletes the old items and places the new ones.
  void setItems(const QList<QWidget*>& items);
  double lastWidth() const { return lastWidth_; }

  int columns(double width) const;
  double columnWidth(double width) const;
  double effectiveRowHeight(double width) const;
  double contentHeight(double width) const;
  QRect itemFrame(int index, double width) const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutItems();
  void invalidateLayout();

  double minColumnWidth_;
  double rowHeight_;
  double spacing_;
  int maxColumns_ = std::numeric_limits<int>::max();
  QList<QWidget*> items_;
  double lastWidth_ = -1;
};

}  // namespace pictavo::MainUI
