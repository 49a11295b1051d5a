#include "video/editor/editing/video_bubble_drag.h"

#include <cmath>

namespace pictavo {

VideoBubble draggedBubble(const VideoBubble& start, QPointF translation, QSizeF canvas) {
  VideoBubble moved = start;
  moved.center = start.center + translation;
  moved = moved.keptInside(canvas);
  const double shorter = std::min(canvas.width(), canvas.height());
  for (const auto corner : {VideoBubble::Corner::topLeft, VideoBubble::Corner::topRight,
                            VideoBubble::Corner::bottomLeft, VideoBubble::Corner::bottomRight}) {
    const QPointF snap = moved.cornerCenter(corner, canvas);
    const double dx = (snap.x() - moved.center.x()) * canvas.width();
    const double dy = (snap.y() - moved.center.y()) * canvas.height();
    if (std::hypot(dx, dy) < 0.03 * shorter) {
      moved.center = snap;
      break;
    }
  }
  return moved;
}

}  // namespace pictavo
