#include "editor/window/still_canvas.h"

#include <QPainter>

namespace pictavo {

StillCanvas::StillCanvas(CaptureDocument document) : document_(std::move(document)) {
  if (auto rendered = document_.renderImage()) image_ = std::move(*rendered);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSizeF StillCanvas::canvasSize() const {
  const double scale = document_.pixelScale() > 0 ? document_.pixelScale() : 1;
  if (image_.isNull()) return document_.logicalSize;
  return QSizeF(image_.width() / scale, image_.height() / scale);
}

void StillCanvas::setMagnification(double magnification) {
  magnification_ = magnification;
  update();
}

void StillCanvas::setTitle(const QString& title, bool notify) {
  const QString trimmed = title.trimmed().left(255);
  if (trimmed.isEmpty() || trimmed == document_.title) return;
  document_.title = trimmed;
  if (notify && onChange) onChange();
}

void StillCanvas::setPreviewsBeautify(bool previews) {
  previewsBeautify_ = previews;
  update();
}

void StillCanvas::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, magnification_ < 1);
  painter.drawImage(rect(), image_);
}

}  // namespace pictavo
