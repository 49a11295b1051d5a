#include "foundation/widgets/layout/stack_view.h"

namespace pictavo {

StackView::StackView(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  auto* box = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
}

void StackView::setOrientation(Qt::Orientation orientation) {
  orientation_ = orientation;
  static_cast<QBoxLayout*>(layout())->setDirection(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight
                                                                                  : QBoxLayout::TopToBottom);
  rebuild();
}

int StackView::spacing() const { return spacing_; }

void StackView::setSpacing(int spacing) {
  spacing_ = spacing;
  rebuild();
}

void StackView::setAlignment(Alignment alignment) {
  alignment_ = alignment;
  rebuild();
}

void StackView::addArrangedView(QWidget* view) {
  views_.append(view);
  view->setParent(this);
  rebuild();
}

void StackView::addFullBreadthView(QWidget* view) {
  fullBreadth_.append(view);
  addArrangedView(view);
}

void StackView::removeArrangedView(QWidget* view) {
  views_.removeAll(view);
  fullBreadth_.removeAll(view);
  layout()->removeWidget(view);
  rebuild();
}

void StackView::setCustomSpacing(int spacing, QWidget* after) {
  for (auto& entry : customSpacing_) {
    if (entry.first == after) {
      entry.second = spacing;
      rebuild();
      return;
    }
  }
  customSpacing_.append({after, spacing});
  rebuild();
}

Qt::Alignment StackView::itemAlignment(QWidget* view) const {
  if (fullBreadth_.contains(view)) return {};
  const bool horizontal = orientation_ == Qt::Horizontal;
  switch (alignment_) {
    case Alignment::leading: return horizontal ? Qt::AlignTop : Qt::AlignLeft;
    case Alignment::center: return horizontal ? Qt::AlignVCenter : Qt::AlignHCenter;
    case Alignment::trailing: return horizontal ? Qt::AlignBottom : Qt::AlignRight;
    case Alignment::fill: return {};
  }
  return {};
}

void StackView::rebuild() {
  // The box layout skips hidden views and their spacing by itself, as a stack view does.
  auto* box = static_cast<QBoxLayout*>(layout());
  while (QLayoutItem* item = box->takeAt(0)) delete item;
  box->setSpacing(spacing_);
  for (QWidget* view : views_) {
    box->addWidget(view, dynamic_cast<const Spacer*>(view) ? 1 : 0, itemAlignment(view));
    for (const auto& entry : customSpacing_) {
      if (entry.first == view) box->addSpacing(entry.second - spacing_);
    }
  }
  box->invalidate();
}

StackView* makeStack(const QList<QWidget*>& views, StackView::Alignment alignment, Qt::Orientation orientation,
                     int spacing) {
  auto* stack = new StackView(orientation);
  for (QWidget* view : views) stack->addArrangedView(view);
  stack->setOrientation(orientation);
  stack->setSpacing(spacing);
  stack->setAlignment(alignment);
  return stack;
}

Spacer::Spacer(int minWidth, int minHeight, QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(std::max(minWidth, 0), std::max(minHeight, 0));
}

}  // namespace pictavo
