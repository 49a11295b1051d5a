#include "mainwindow/home_action_card.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {

QString accessoryText(const QWidget* accessory) {
  if (const auto* cap = qobject_cast<const KeyCapView*>(accessory)) return cap->text();
  if (const auto* chip = qobject_cast<const Chip*>(accessory)) return chip->text();
  if (const auto* label = qobject_cast<const Label*>(accessory)) return label->text();
  return {};
}

bool showsWholeText(const Label* label, double width) {
  const QStringList lines = label->visibleLines(static_cast<int>(width));
  const QChar ellipsis(0x2026);
  return lines.isEmpty() || !lines.last().endsWith(ellipsis) || label->text().endsWith(ellipsis);
}

HomeActionCard::HomeActionCard(const QString& symbol, const QString& title, const QString& subtitle, QWidget* accessory,
                               bool primary, QWidget* parent)
    : ClickableCard(parent), accessory_(accessory), primary_(primary) {
  const ThemeColor& text = primary ? Theme::white() : Theme::textPrimary();
  titleLabel_ = makeLabel(title, 16, text, 2, false, Theme::FontWeight::semibold);
  subtitleLabel_ = makeLabel(subtitle, 12.5, primary ? Theme::white() : Theme::textTertiary(), 4);
  subtitleLabel_->setPreferredMaxLayoutWidth(200);
  setRadius(16);
  IconTile* icon = nullptr;
  if (primary) {
    setFill(Theme::accent());
    setHoverFill(Theme::accentHover());
    setBorder(Theme::dynamic(QColor(0, 0, 0, 0), QColor(0, 0, 0, 0)));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 8);
    shadow->setBlurRadius(22);
    shadow->setColor(Theme::accentSelection().resolve(effectiveAppearance(this)));
    setGraphicsEffect(shadow);
    icon = new IconTile(symbol, Theme::dynamic(QColor(255, 255, 255, 46), QColor(255, 255, 255, 46)), Theme::white(), 40,
                        11, 19);
  } else {
    setFill(Theme::surface());
    setHoverFill(Theme::surfaceSecondary());
    setBorder(Theme::border());
    icon = new IconTile(symbol, Theme::accentSoft(), Theme::accentText(), 40, 11, 19);
  }
  top_ = new QBoxLayout(QBoxLayout::LeftToRight);
  top_->setSpacing(8);
  top_->addWidget(titleLabel_, 1);
  top_->addWidget(accessory_, 0, Qt::AlignVCenter);
  auto* content = new QVBoxLayout(this);
  content->setContentsMargins(18, 18, 18, 0);
  content->setSpacing(4);
  content->addWidget(icon, 0, Qt::AlignLeft);
  content->addSpacing(18);
  content->addLayout(top_);
  content->addWidget(subtitleLabel_);
  content->addStretch(1);
  const QString keys = accessoryText(accessory_);
  setAccessibleName(keys.isEmpty() ? title : title + QStringLiteral(", ") + keys);
  setAccessibleDescription(subtitle);
  setToolTip(subtitle);
}

double HomeActionCard::textWidth(double width) const { return std::max(width - 36, 80.0); }

// The top row's one gap of 8 between the title and its shortcut.
bool HomeActionCard::titleFitsBeside(double width) const {
  const double room = textWidth(width) - 8 - accessory_->sizeHint().width();
  return QFontMetricsF(titleLabel_->font()).horizontalAdvance(titleLabel_->text()) <= room;
}

double HomeActionCard::preferredHeight(double width) const {
  const double text = textWidth(width);
  const double subtitle = subtitleLabel_->heightWrappedAt(static_cast<int>(text));
  const double accessoryHeight = accessory_->sizeHint().height();
  double titleRow = 0;
  if (!titleFitsBeside(width)) {
    titleRow = titleLabel_->heightWrappedAt(static_cast<int>(std::max(text, 40.0))) + 8 + accessoryHeight;
  } else {
    const double accessoryWidth = accessory_->sizeHint().width();
    titleRow = std::max<double>(titleLabel_->heightWrappedAt(static_cast<int>(std::max(text - 8 - accessoryWidth, 40.0))),
                        accessoryHeight);
  }
  // The icon of 40 and the gap of 22 under it, then the texts.
  return 18 + 40 + 22 + titleRow + 4 + subtitle + 18;
}

void HomeActionCard::resizeEvent(QResizeEvent* event) {
  const double text = textWidth(width());
  const int subtitleWidth = static_cast<int>(text);
  if (subtitleLabel_->preferredMaxLayoutWidth() != subtitleWidth) subtitleLabel_->setPreferredMaxLayoutWidth(subtitleWidth);
  const bool beside = titleFitsBeside(width());
  top_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  top_->setAlignment(accessory_, beside ? Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignTop);
  // Stacked, a stretching title would take the card's bottom margin and push the description to its edge.
  top_->setStretchFactor(titleLabel_, beside ? 1 : 0);
  const int titleWidth = static_cast<int>(std::max(beside ? text - 8 - accessory_->sizeHint().width() : text, 40.0));
  if (titleLabel_->preferredMaxLayoutWidth() != titleWidth) titleLabel_->setPreferredMaxLayoutWidth(titleWidth);
  // The layouts size a wrapping label by its one-line hint and hand out spare height: each label takes the
  // height of its lines at the width it gets, as the card's height was reckoned with them, and the rest stays
  // below the description.
  titleLabel_->setFixedHeight(titleLabel_->heightForWidth(titleWidth));
  subtitleLabel_->setFixedHeight(subtitleLabel_->heightForWidth(subtitleWidth));
  ClickableCard::resizeEvent(event);
  if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
    shadow->setColor(Theme::accentSelection().resolve(effectiveAppearance(this)));
  }
}

}  // namespace pictavo
