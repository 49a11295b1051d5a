#include "library/library_filter_chip.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/layout/view_tree.h"
#include "library/library_accessibility.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

LibraryFilterChip::LibraryFilterChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  // Before anything makes Qt describe the chip.
  installLibraryAccessibility();
  setText(title);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

QFont LibraryFilterChip::chipFont() const {
  return Theme::font(12.5, isChosen_ ? Theme::FontWeight::semibold : Theme::FontWeight::medium);
}

void LibraryFilterChip::setChosen(bool chosen) {
  if (chosen == isChosen_) return;
  isChosen_ = chosen;
  setAccessibleValue(this, chosen ? L10n::localized(QStringLiteral("Selected")) : QString());
  updateGeometry();
  update();
}

QSize LibraryFilterChip::sizeHint() const {
  return {int(std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(text()))) + 26, 30};
}

void LibraryFilterChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = height() * 0.5 - 0.5;
  QPainterPath path;
  path.addRoundedRect(bounds, radius, radius);
  if (isChosen_) {
    painter.fillPath(path, (hovering_ ? Theme::accentHover() : Theme::accent()).resolve(appearance));
  } else {
    painter.fillPath(path, (hovering_ ? Theme::surfaceSecondary() : Theme::surface()).resolve(appearance));
    painter.setPen(QPen(Theme::border().resolve(appearance), 1));
    painter.drawPath(path);
  }
  painter.setFont(chipFont());
  painter.setPen((isChosen_ ? Theme::white() : Theme::textPrimary()).resolve(appearance));
  painter.drawText(rect(), Qt::AlignCenter, text());
  if (hasFocus()) {
    painter.setPen(QPen(Theme::accent().resolve(appearance), 2));
    painter.drawPath(path);
  }
}

void LibraryFilterChip::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void LibraryFilterChip::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace pictavo
