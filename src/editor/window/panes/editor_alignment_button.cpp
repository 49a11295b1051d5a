#include "editor/window/panes/editor_alignment_button.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>
#include <QPainterPath>

namespace pictavo {

EditorAlignmentButton::EditorAlignmentButton(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(22, 22);
  setCursor(Qt::PointingHandCursor);
}

void EditorAlignmentButton::setChosen(bool chosen) {
  if (chosen_ == chosen) return;
  chosen_ = chosen;
  update();
}

void EditorAlignmentButton::paintEvent(QPaintEvent*) {
  const Appearance appearance = effectiveAppearance(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 4, 4);
  if (chosen_) return painter.fillPath(path, Theme::accentAdaptive().resolve(appearance));
  QColor fill = isDown() ? Theme::separatorStrong().resolve(appearance) : Theme::controlSurface().resolve(appearance);
  if (!isDown()) fill.setAlphaF(0.001);
  painter.fillPath(path, fill);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::separatorStrong().resolve(appearance));
  painter.drawEllipse(QRectF(rect()).center(), 2, 2);
}

}  // namespace pictavo
