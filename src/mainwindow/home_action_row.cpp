#include "mainwindow/home_action_row.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"
#include "mainwindow/home_action_card.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QSpacerItem>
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
  texts_ = new QVBoxLayout;
  texts_->setSpacing(1);
  texts_->addWidget(titleLabel_);
  texts_->addWidget(subtitleLabel_);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(10, 8, 10, 8);
  row_->setSpacing(0);
  row_->addWidget(icon, 0, Qt::AlignVCenter);
  row_->addSpacing(12);
  row_->addLayout(texts_, 1);
  accessoryGap_ = new QSpacerItem(12, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  row_->addSpacerItem(accessoryGap_);
  row_->addWidget(accessory_, 0, Qt::AlignVCenter);
  const QFontMetricsF metrics(titleLabel_->font());
  for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    longestTitleWord_ = std::max(longestTitleWord_, metrics.horizontalAdvance(word));
  }
  const QString keys = accessoryText(accessory_);
  setAccessibleName(keys.isEmpty() ? title : title + QStringLiteral(", ") + keys);
  setAccessibleDescription(subtitle);
  setToolTip(subtitle);
}

double HomeActionRow::besideTextWidth(double width) const {
  return width - 10 - 32 - 12 - 12 - accessory_->sizeHint().width() - 10;
}

bool HomeActionRow::stacksAccessory(double width) const {
  const double beside = besideTextWidth(width);
  if (beside < longestTitleWord_) return true;
  const double under = width - 10 - 32 - 12 - 10;
  // A title the shortcut beside breaks over lines, or a subtitle it squeezes past two lines that fewer would hold
  // under it, moves it under the texts ("Copy / Text", "Read text / from the / screen").
  const auto lines = [](const Label* label, double w) { return label->visibleLines(int(std::max(w, 1.0))).size(); };
  if (lines(titleLabel_, beside) > lines(titleLabel_, under)) return true;
  if (lines(subtitleLabel_, beside) > std::max<qsizetype>(2, lines(subtitleLabel_, under))) return true;
  return !showsWholeText(subtitleLabel_, std::max(beside, 1.0)) && showsWholeText(subtitleLabel_, under);
}

double HomeActionRow::textWidth(double width) const {
  const double text = stacksAccessory(width) ? width - 10 - 32 - 12 - 10 : besideTextWidth(width);
  return std::max(text, 60.0);
}

double HomeActionRow::preferredHeight(double width) const {
  const int text = static_cast<int>(textWidth(width));
  const double accessory = stacksAccessory(width) ? 4.0 + accessory_->sizeHint().height() : 0.0;
  return std::max(8.0 + titleLabel_->heightWrappedAt(text) + 1 + subtitleLabel_->heightWrappedAt(text) + accessory + 8,
                  minimumHeight);
}

void HomeActionRow::placeAccessory(bool stacked) {
  if (stacked == stacked_) return;
  stacked_ = stacked;
  if (stacked) {
    row_->removeWidget(accessory_);
    accessoryGap_->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    texts_->addSpacing(4);
    texts_->addWidget(accessory_, 0, Qt::AlignLeft);
  } else {
    texts_->removeWidget(accessory_);
    delete texts_->takeAt(texts_->count() - 1);  // the spacing above it
    accessoryGap_->changeSize(12, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row_->addWidget(accessory_, 0, Qt::AlignVCenter);
  }
  row_->invalidate();
}

void HomeActionRow::resizeEvent(QResizeEvent* event) {
  placeAccessory(stacksAccessory(width()));
  const int text = static_cast<int>(textWidth(width()));
  if (titleLabel_->preferredMaxLayoutWidth() != text) titleLabel_->setPreferredMaxLayoutWidth(text);
  if (subtitleLabel_->preferredMaxLayoutWidth() != text) subtitleLabel_->setPreferredMaxLayoutWidth(text);
  // The height was reckoned with these lines; the layout gives each label no less.
  titleLabel_->setMinimumHeight(titleLabel_->heightForWidth(text));
  subtitleLabel_->setMinimumHeight(subtitleLabel_->heightForWidth(text));
  ClickableCard::resizeEvent(event);
}

}  // namespace pictavo
