#include "editor/window/editor_tab_button.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pictavo {

EditorTabButton::EditorTabButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setToolTip(title);
  // One of three, as radio buttons are: a screen reader hears the role and which is checked.
  setCheckable(true);
  setAutoExclusive(true);
  setAccessibleName(title);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EditorTabButton::setChosen(bool chosen) {
  if (chosen == chosen_) return;
  crossFade(this, 0.16);
  chosen_ = chosen;
  setChecked(chosen);
  update();
}

QSize EditorTabButton::sizeHint() const {
  const QFontMetricsF metrics(Theme::font(13, Theme::FontWeight::semibold));
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 20, 33};
}

void EditorTabButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(Theme::font(13, chosen_ ? Theme::FontWeight::semibold : Theme::FontWeight::regular));
  painter.setPen(QColor(chosen_ ? Theme::textPrimary() : Theme::textSecondary()));
  painter.drawText(QRectF(0, -1, width(), height()), Qt::AlignCenter, text());
  if (chosen_) painter.fillRect(QRectF(0, height() - 2, width(), 2), QColor(Theme::accentAdaptive()));
}

}  // namespace pictavo
