#include "pins/inspector/format_row.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/layout/view_tree.h"
#include "pins/inspector/pixel_color.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pictavo {

FormatRow::FormatRow(int format, QWidget* parent) : QAbstractButton(parent), format_(format) {
  const QString name = PixelColor::formatNames().value(std::clamp(format, 0, 2));
  setIdentifier(this, QStringLiteral("inspector.format.") + name.toLower());
  setAccessibleName(L10n::localized(QStringLiteral("Copy %1")).arg(name));
  setFixedHeight(26);
  setFocusPolicy(Qt::TabFocus);
}

void FormatRow::setValue(const QString& value) {
  if (value == value_) return;
  value_ = value;
  update();
}

void FormatRow::setDefault(bool isDefault) {
  if (isDefault == isDefault_) return;
  isDefault_ = isDefault;
  update();
}

void FormatRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  const ThemeColor& fill = isDefault_ ? Theme::accentSoft() : isDown() ? Theme::fillSecondary() : Theme::controlSurface();
  painter.fillPath(shape, fill.resolve(appearance));
  painter.setPen(QPen((isDefault_ ? Theme::accentAdaptive() : Theme::separator()).resolve(appearance), 1));
  painter.drawPath(shape);
  painter.setPen(Theme::textPrimary().resolve(appearance));
  painter.setFont(Theme::monoFont(12));
  const QRectF inner = QRectF(rect()).adjusted(8, 0, -8, 0);
  painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, PixelColor::formatNames().value(std::clamp(format_, 0, 2)));
  painter.setFont(Theme::monoFont(12, isDefault_ ? Theme::FontWeight::bold : Theme::FontWeight::regular));
  painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, value_);
  if (hasFocus()) drawFocusRing(painter, shape, appearance);
}

}  // namespace pictavo
