#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace pictavo {

// A blurred drop shadow of `shape` (in the painter's current coordinates). Offset and blur are in device
// pixels, as shadows are measured in the output's own units whatever the drawing scale; the offset moves the
// shadow down the page.
void drawSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double offsetDevice,
                    double blurDevice);

}  // namespace pictavo
