#include "settings/settings_section_row.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "mainui/dot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pictavo {

SettingsSectionRow::SettingsSectionRow(const QString& symbol, const QString& title, const ThemeColor& color,
                                       QWidget* parent)
    : MainUI::PressableView(parent), title_(title) {
  label_ = makeLabel(title, 13.5);
  dot_ = new MainUI::Dot(8);
  dot_->setColor(Theme::warning());
  dot_->hide();
  StackView* content = hStack({new IconTile(symbol, color, Theme::white(), 24, 6, 12), label_, new Spacer, dot_}, 10);
  pinEdges(content, this, QMargins(8, 0, 10, 0));
  setFixedHeight(36);
  setFocusRadius(8);
  setAccessibleName(title);
  setSelected(false);
}

void SettingsSectionRow::setSelected(bool selected) {
  selected_ = selected;
  label_->setFont(Theme::font(13.5, selected ? Theme::FontWeight::semibold : Theme::FontWeight::regular));
  label_->setColor(selected ? Theme::accentText() : Theme::textPrimary());
  setAccessibleDescription(selected ? L10n::localized(QStringLiteral("Selected")) : QString());
  update();
}

void SettingsSectionRow::setNeedsAttention(bool needsAttention) {
  needsAttention_ = needsAttention;
  dot_->setVisible(needsAttention);
  setAccessibleName(needsAttention ? title_ + QStringLiteral(", ") + L10n::localized(QStringLiteral("Needs attention"))
                                   : title_);
}

void SettingsSectionRow::activate() {
  if (onClick) onClick();
}

void SettingsSectionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  if (selected_ || hovering_) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, (selected_ ? Theme::accentSoft() : Theme::surfaceTertiary()).resolve(appearance));
  }
  paintFocusRing(painter);
}

void SettingsSectionRow::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  MainUI::PressableView::enterEvent(event);
}

void SettingsSectionRow::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  MainUI::PressableView::leaveEvent(event);
}

void SettingsSectionRow::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SettingsSectionRow::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint())) activate();
}

void SettingsSectionRow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
    if (onMove) onMove(event->key() == Qt::Key_Down ? 1 : -1);
    event->accept();
    return;
  }
  MainUI::PressableView::keyPressEvent(event);
}

}  // namespace pictavo
