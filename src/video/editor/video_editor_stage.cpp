#include "video/editor/video_editor_stage.h"

#include "video/timeline/video_editor_style.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace pictavo {

VideoPlayerSurface::VideoPlayerSurface(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(tr("Preview"));
}

void VideoPlayerSurface::setImage(const QImage& image) {
  image_ = image;
  update();
}

void VideoPlayerSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), VideoEditorStyle::stage());
  if (image_.isNull()) return;
  const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image_);
}

VideoEditorStage::VideoEditorStage(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(200);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VideoEditorStage::setCanvasSize(QSizeF size) {
  if (size == canvasSize_) return;
  canvasSize_ = size;
  layoutShown();
  update();
}

QRect VideoEditorStage::pictureRect(QSizeF bounds, QSizeF canvas) {
  const double innerWidth = bounds.width() - 56;
  const double innerHeight = bounds.height() - 48;
  const double scale =
      std::min(innerWidth / std::max(canvas.width(), 1.0), innerHeight / std::max(canvas.height(), 1.0));
  const double width = std::round(canvas.width() * scale);
  const double height = std::round(canvas.height() * scale);
  const QRectF picture((bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height);
  // Outward to whole points.
  const int left = int(std::floor(picture.left()));
  const int top = int(std::floor(picture.top()));
  return QRect(left, top, int(std::ceil(picture.right())) - left, int(std::ceil(picture.bottom())) - top);
}

void VideoEditorStage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), VideoEditorStyle::stage());
  painter.setPen(QPen(QColor(255, 255, 255, 15), 1));
  painter.drawRect(QRectF(pictureRect()).adjusted(-0.5, -0.5, 0.5, 0.5));
}

void VideoEditorStage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutShown();
}

void VideoEditorStage::layoutShown() {
  const QRect picture = pictureRect();
  for (QWidget* view : shown) {
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setGeometry(picture);
  }
  if (onPictureResized) onPictureResized(picture.size());
}

QPointF VideoEditorStage::dragVector(QPointF point) const {
  const QRect picture = pictureRect();
  const QPointF moved = point - *dragStart_;
  // Qt's y already grows downwards, as the vector does.
  return QPointF(moved.x() / std::max(picture.width(), 1), moved.y() / std::max(picture.height(), 1));
}

void VideoEditorStage::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !bubbleRect) return;
  const std::optional<QRectF> bubble = bubbleRect();
  if (!bubble || canvasSize_.width() <= 0 || canvasSize_.height() <= 0) return;
  const QRect picture = pictureRect();
  const QRectF onStage(picture.x() + picture.width() * bubble->x() / canvasSize_.width(),
                       picture.y() + picture.height() * bubble->y() / canvasSize_.height(),
                       picture.width() * bubble->width() / canvasSize_.width(),
                       picture.height() * bubble->height() / canvasSize_.height());
  if (!onStage.contains(event->position())) return;
  dragStart_ = event->position();
  setCursor(Qt::ClosedHandCursor);
}

void VideoEditorStage::mouseMoveEvent(QMouseEvent* event) {
  if (dragStart_ && onDragBubble) onDragBubble(dragVector(event->position()), false);
}

void VideoEditorStage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (dragStart_) {
    const QPointF vector = dragVector(event->position());
    dragStart_.reset();
    unsetCursor();
    if (onDragBubble) onDragBubble(vector, true);
    return;
  }
  if (std::exchange(secondClick_, false)) return;
  if (pictureRect().contains(event->position().toPoint()) && onClick) onClick();
}

void VideoEditorStage::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) secondClick_ = true;
}

void VideoEditorStage::contextMenuEvent(QContextMenuEvent* event) {
  if (!menuItems || !pictureRect().contains(event->pos())) return;
  QMenu* menu = menuItems();
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace pictavo
