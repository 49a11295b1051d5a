#include "foundation/widgets/buttons/editor_pill_button.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {

EditorPillButton::EditorPillButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setToolTip(title);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EditorPillButton::setChosen(bool chosen) {
  if (chosen == chosen_) return;
  chosen_ = chosen;
  setAccessibleDescription(chosen ? L10n::localized(QStringLiteral("Selected")) : QString());
  update();
}

void EditorPillButton::setDashed(bool dashed) {
  dashed_ = dashed;
  update();
}

QSize EditorPillButton::sizeHint() const {
  const QFontMetricsF metrics(Theme::font(12, Theme::FontWeight::semibold));
  return {std::min(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 22, maximumWidth), 28};
}

void EditorPillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
  const QColor fill = chosen_ ? Theme::accentSoft() : isDown() ? Theme::fillSecondary() : Theme::controlSurface();
  painter.fillPath(outline, fill);
  QPen pen(QColor(chosen_ ? Theme::accentAdaptive() : Theme::separatorStrong()), 1);
  if (dashed_) pen.setDashPattern({3, 2});
  painter.setPen(pen);
  painter.drawPath(outline);
  const bool strong = chosen_ || dashed_;
  const QFont font = Theme::font(12, strong ? Theme::FontWeight::semibold : Theme::FontWeight::regular);
  painter.setFont(font);
  painter.setPen(QColor(strong ? Theme::accentText() : Theme::textPrimary()));
  const QRectF textRect(11, 0, std::max(0, width() - 22), height());
  painter.drawText(textRect, Qt::AlignCenter,
                   QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textRect.width()));
}

}  // namespace pictavo
