#pragma once

#include <QLayout>
#include <QList>

namespace pictavo {

// Views side by side at their natural size, left to right; a view that would pass the right edge starts the
// next line. Each line is as high as its highest view, which it centres. Its height follows its width, as a
// wrapping label's does.
class WrappingRow : public QLayout {
 public:
  WrappingRow(int spacing, int lineSpacing, QWidget* parent = nullptr);
  ~WrappingRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in `rect` (only measures when `place` is false); the height used.
  int arrange(const QRect& rect, bool place) const;

  QList<QLayoutItem*> items_;
  int spacing_;
  int lineSpacing_;
};

}  // namespace pictavo
