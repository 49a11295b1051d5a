#pragma once

#include <QBoxLayout>
#include <QList>
#include <QWidget>

#include <initializer_list>

namespace pictavo {

// A row or column of views with a fixed spacing. The alignment says where views sit across the stack
// (leading, centre, trailing, or fill to stretch them to its full breadth).
class StackView : public QWidget {
  Q_OBJECT

 public:
  enum class Alignment { leading, center, trailing, fill };

  StackView(Qt::Orientation orientation, QWidget* parent = nullptr);

  Qt::Orientation orientation() const { return orientation_; }
  void setOrientation(Qt::Orientation orientation);
  int spacing() const;
  void setSpacing(int spacing);
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment alignment);

  void addArrangedView(QWidget* view);
  // A view that spans the whole breadth of the stack whatever its alignment.
  void addFullBreadthView(QWidget* view);
  const QList<QWidget*>& arrangedViews() const { return views_; }
  void removeArrangedView(QWidget* view);
  // Extra space after `view` instead of the stack's spacing.
  void setCustomSpacing(int spacing, QWidget* after);

 private:
  void rebuild();
  Qt::Alignment itemAlignment(QWidget* view) const;

  Qt::Orientation orientation_;
  Alignment alignment_ = Alignment::fill;
  int spacing_ = 0;
  QList<QWidget*> views_;
  QList<QWidget*> fullBreadth_;
  QList<QPair<QWidget*, int>> customSpacing_;
};

StackView* makeStack(const QList<QWidget*>& views, StackView::Alignment alignment, Qt::Orientation orientation,
                     int spacing);
inline StackView* vStack(const QList<QWidget*>& views, int spacing,
                         StackView::Alignment alignment = StackView::Alignment::leading) {
  return makeStack(views, alignment, Qt::Vertical, spacing);
}
inline StackView* hStack(const QList<QWidget*>& views, int spacing,
                         StackView::Alignment alignment = StackView::Alignment::center) {
  return makeStack(views, alignment, Qt::Horizontal, spacing);
}

// Flexible space: the first view of a stack to stretch and the first to shrink.
class Spacer : public QWidget {
  Q_OBJECT

 public:
  explicit Spacer(int minWidth = 0, int minHeight = 0, QWidget* parent = nullptr);
  QSize sizeHint() const override { return minimumSize(); }
};

}  // namespace pictavo
