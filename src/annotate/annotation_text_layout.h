#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QTextLayout;

namespace pictavo {

// The theme's font of `themed` sized in annotation points, fractions kept (one point is one unit of
// annotation space, see the 72 dpi measuring below).
QFont annotationFont(QFont themed, double size);

// Text laid out in lines the way text annotations are: wrapped at `width`, line feeds start new lines.
// Measured on a 72 dpi device, so a layout unit is one annotation point.
namespace AnnotationTextLayout {
// Width of the widest line and the height of all lines together.
QSizeF measure(const QString& text, const QFont& font, double width);
// The used rectangle of every line, top line first, origin at the top-left of the text, y downwards.
std::vector<QRectF> lineRects(const QString& text, const QFont& font, double width);
// Prepares `layout` for drawing with the same rules; returns the height of all lines.
double prepare(QTextLayout& layout, const QString& text, const QFont& font, double width);
}  // namespace AnnotationTextLayout

}  // namespace pictavo
