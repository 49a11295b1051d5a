#include "mainui/nav_row.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_view.h"
#include "mainui/main_ui.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pictavo::MainUI {

NavRow::NavRow(const std::optional<QString>& symbol, const QString& title, int height, QWidget* parent)
    : PressableView(parent), title_(title), symbol_(symbol) {
  trailing_ = makeLabel(QString(), 12, Theme::textTertiary());
  trailing_->setFont(Theme::digitsFont(12));
  trailing_->hide();
  label_ = makeLabel(title, 13.5, Theme::textPrimary());
  setFixedHeight(height);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(10);
  if (symbol) {
    icon_ = new SymbolView;
    icon_->setSymbol(symbolImage(*symbol, 15, Theme::FontWeight::medium));
    icon_->setFixedWidth(18);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
  }
  row->addWidget(label_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(trailing_, 0, Qt::AlignVCenter);
  setAttribute(Qt::WA_Hover);
  setAccessibleName(title);
  setFocusRadius(8);
  applyState();
}

void NavRow::setTrailingText(const std::optional<QString>& text) {
  trailingText_ = text;
  trailing_->setText(text.value_or(QString()));
  trailing_->setVisible(text.has_value());
  setAccessibleName(text ? title_ + QStringLiteral(", ") + *text : title_);
}

void NavRow::applyState() {
  label_->setFont(Theme::font(13.5, isSelected_ ? Theme::FontWeight::semibold : Theme::FontWeight::regular));
  const ThemeColor& ink = isSelected_ ? Theme::accentText() : Theme::textPrimary();
  label_->setColor(ink);
  if (icon_) icon_->setTint(ink);
  trailing_->setColor(Theme::textTertiary());
  setAccessibleDescription(isSelected_ ? QStringLiteral("Selected") : QString());
  update();
}

void NavRow::activate() {
  if (onClick) onClick();
}

std::optional<QColor> NavRow::currentFill() const {
  const Appearance appearance = effectiveAppearance(this);
  if (isSelected_) return selectedRowFill().resolve(appearance);
  if (hovering_) return hoverRowFill().resolve(appearance);
  return std::nullopt;
}

void NavRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (const auto fill = currentFill()) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, *fill);
  }
  paintFocusRing(painter);
}

void NavRow::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  PressableView::enterEvent(event);
}

void NavRow::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  PressableView::leaveEvent(event);
}

void NavRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
}

}  // namespace pictavo::MainUI
