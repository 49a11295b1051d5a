#pragma once

#include "media/scene/video_bubble.h"

#include <QPointF>
#include <QSizeF>

namespace pictavo {

// The camera bubble moved on the preview by a drag's translation (fractions of the canvas's width and height, y
// down): kept whole on the canvas, and snapped into a corner when it comes within 3 % of the shorter side of one.
VideoBubble draggedBubble(const VideoBubble& start, QPointF translation, QSizeF canvas);

}  // namespace pictavo
