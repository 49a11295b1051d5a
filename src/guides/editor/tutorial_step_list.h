#pragma once

#include "foundation/theme/theme_color.h"

#include <QColor>
#include <QStyledItemDelegate>
#include <QWidget>

namespace pictavo {

// Draws a row of the guide editor's step list: the step number, the step's small picture and its title of at
// most two lines; the selected row is a card with an accent stroke, its number in the accent colour and its
// title semibold. The row's picture is its item's decoration (none while it is being decoded).
class TutorialStepRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  static constexpr int rowHeight = 56;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A plain pane of the guide editor: its fill, and a separator line on each edge it is given.
class TutorialPaneView : public QWidget {
 public:
  enum Edge { left = 1, right = 2, bottom = 4, top = 8 };
  TutorialPaneView(const ThemeColor& fill, int edges, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeColor fill_;
  int edges_;
};

}  // namespace pictavo
