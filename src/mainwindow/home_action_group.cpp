#include "mainwindow/home_action_group.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "mainui/main_ui.h"

#include <QPainter>

#include <cmath>

namespace pictavo {
namespace {

double itemHeight(const QWidget* item, double width) {
  const auto* sizing = dynamic_cast<const GridSizing*>(item);
  return std::ceil(sizing ? sizing->preferredHeight(width) : item->sizeHint().height());
}

}  // namespace

HomeActionGroup::Divider::Divider(QWidget* parent) : QWidget(parent) {}

void HomeActionGroup::Divider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::border().resolve(effectiveAppearance(this)));
}

HomeActionGroup::HomeActionGroup(const QString& title, const QList<QWidget*>& items, QWidget* parent)
    : QWidget(parent), header_(MainUI::sectionTitle(title)), items_(items) {
  header_->setParent(this);
  card_ = new CardView(Theme::surface(), Theme::border(), 14, this);
  card_->setAccessibleName(title);
  for (QWidget* item : items_) {
    item->setParent(card_);
    item->setGeometry(0, 0, 240, 52);
  }
}

double HomeActionGroup::headerHeight() const { return std::ceil(header_->sizeHint().height()); }

double HomeActionGroup::contentHeight(double width) const {
  double height = 12;
  for (const QWidget* item : items_) height += itemHeight(item, width - 12);
  return height;
}

double HomeActionGroup::preferredHeight(double width) const { return contentHeight(width) + headerHeight() + 10; }

void HomeActionGroup::resizeEvent(QResizeEvent*) {
  const double w = width();
  const double headerH = headerHeight();
  header_->setGeometry(0, 0, static_cast<int>(w), static_cast<int>(headerH));
  card_->setGeometry(0, static_cast<int>(headerH + 10), static_cast<int>(w), static_cast<int>(contentHeight(w)));
  double y = 6;
  for (QWidget* item : items_) {
    const double inset = dynamic_cast<const Divider*>(item) ? 10 : 0;
    const double itemWidth = (w - 12) - 2 * inset;
    const double h = itemHeight(item, itemWidth);
    item->setGeometry(static_cast<int>(6 + inset), static_cast<int>(y), static_cast<int>(itemWidth), static_cast<int>(h));
    y += h;
  }
}

}  // namespace pictavo
