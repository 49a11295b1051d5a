#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <vector>

namespace pictavo {

// Lays the filter chips out left to right, wrapping when the page is narrow, and keeps the range and sort
// buttons right-aligned on the last line. Its height follows the lines (height-for-width).
class LibraryChipFlow : public QWidget {
  Q_OBJECT

 public:
  static constexpr double minimumHeight = 30;

  struct Placement {
    std::vector<QRectF> items;
    std::vector<QRectF> trailing;
    double height = minimumHeight;
  };
  static Placement place(const std::vector<QSizeF>& items, const std::vector<QSizeF>& trailing, double width,
                         double spacing, double trailingSpacing);

  explicit LibraryChipFlow(QWidget* parent = nullptr);

  double spacing() const { return spacing_; }
  double trailingSpacing() const { return trailingSpacing_; }
  void setItems(const QList<QWidget*>& items);
  void setTrailingItems(const QList<QWidget*>& items);
  double contentHeight() const { return contentHeight_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // Lays out at the current width and follows the height when it moved by more than half a point.
  void relayout();

 protected:
  // The size an item takes: its size hint.
  virtual QSizeF itemSize(const QWidget* item) const { return item->sizeHint(); }
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  Placement placementAt(double width) const;

  double spacing_ = 8;
  double trailingSpacing_ = 0;
  QList<QWidget*> items_;
  QList<QWidget*> trailingItems_;
  double contentHeight_ = minimumHeight;
};

}  // namespace pictavo
