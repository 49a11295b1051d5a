#include "mainwindow/home_action_row.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"
#include "mainwindow/home_action_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pictavo {

HomeActionRow::HomeActionRow(const QString& symbol, const QString& title, const QString& subtitle, QWidget* accessory,
                             QWidget* parent)
    : ClickableCard(parent), accessory_(accessory) {
  titleLabel_ = makeLabel(title, 13.5, Theme::textPrimary(), 2, false, Theme::FontWeight::semibold);
  subtitleLabel_ = makeLabel(subtitle, 12, Theme::textTertiary(), 3);
  setRadius(9);
  const ThemeColor clear = Theme::dynamic(QColor(0, 0, 0, 0), QColor(0, 0, 0, 0));
  setFill(clear);
  setHoverFill(Theme::surfaceSecondary());
  setBorder(clear);
  auto* icon = new IconTile(symbol, Theme::dynamic(QColor(241, 243, 246), QColor(42, 47, 56)), Theme::textTertiary());
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(titleLabel_);
  texts->addWidget(subtitleLabel_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(0);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  row->addSpacing(12);
  row->addLayout(texts, 1);
  row->addSpacing(12);
  row->addWidget(accessory_, 0, Qt::AlignVCenter);
  const QString keys = accessoryText(accessory_);
  setAccessibleName(keys.isEmpty() ? title : title + QStringLiteral(", ") + keys);
  setAccessibleDescription(subtitle);
  setToolTip(subtitle);
}

double HomeActionRow::textWidth(double width) const {
  return std::max(width - 10 - 32 - 12 - 12 - accessory_->sizeHint().width() - 10, 60.0);
}

double HomeActionRow::preferredHeight(double width) const {
  const int text = static_cast<int>(textWidth(width));
  return std::max(8.0 + titleLabel_->heightForWidth(text) + 1 + subtitleLabel_->heightForWidth(text) + 8, minimumHeight);
}

void HomeActionRow::resizeEvent(QResizeEvent* event) {
  const int text = static_cast<int>(textWidth(width()));
  if (titleLabel_->preferredMaxLayoutWidth() != text) titleLabel_->setPreferredMaxLayoutWidth(text);
  if (subtitleLabel_->preferredMaxLayoutWidth() != text) subtitleLabel_->setPreferredMaxLayoutWidth(text);
  ClickableCard::resizeEvent(event);
}

}  // namespace pictavo
