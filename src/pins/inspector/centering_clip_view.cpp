#include "pins/inspector/centering_clip_view.h"

namespace pictavo::CenteringClipView {

QRectF constrainBoundsRect(QRectF proposed, std::optional<QSizeF> document) {
  if (!document) return proposed;
  if (document->width() < proposed.width()) proposed.moveLeft((document->width() - proposed.width()) / 2);
  if (document->height() < proposed.height()) proposed.moveTop((document->height() - proposed.height()) / 2);
  return proposed;
}

}  // namespace pictavo::CenteringClipView
