#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace pictavo {

// Text measuring and drawing shared by the heads-up views.
namespace HUDFonts {

// Titles of buttons are measured semibold whatever their state.
QFont buttonMeasure();
// The key caps of buttons (monospaced 11 semibold).
QFont buttonKey();
// The key cap of `key` on a button: its width rounded up plus 8, at least 18.
double keyCapWidth(const QString& key);

double advance(const QFont& font, const QString& text);
double height(const QFont& font);
// Draws `text` with the top of its line box at `topLeft`.
void drawText(QPainter& painter, QPointF topLeft, const QString& text, const QFont& font, const QColor& color);

}  // namespace HUDFonts
}  // namespace pictavo
