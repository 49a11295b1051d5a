#include "capture/overlay/hud/hud_fonts.h"

#include "foundation/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pictavo::HUDFonts {

QFont buttonMeasure() { return Theme::font(12, Theme::FontWeight::semibold); }
QFont buttonKey() { return Theme::monoFont(11, Theme::FontWeight::semibold); }

double keyCapWidth(const QString& key) { return std::max(std::ceil(advance(buttonKey(), key)) + 8, 18.0); }

double advance(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

double height(const QFont& font) { return QFontMetricsF(font).height(); }

void drawText(QPainter& painter, QPointF topLeft, const QString& text, const QFont& font, const QColor& color) {
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(topLeft + QPointF(0, QFontMetricsF(font).ascent()), text);
  painter.restore();
}

}  // namespace pictavo::HUDFonts
