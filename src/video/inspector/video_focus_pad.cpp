#include "video/inspector/video_focus_pad.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "media/scene/video_edit_ranges.h"
#include "video/inspector/video_inspector.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {

QRectF zoomWindow(double scale, QPointF focus) {
  const double side = 1 / std::max(scale, 1.0);
  return {std::min(1 - side, std::max(0.0, focus.x() - side / 2)), std::min(1 - side, std::max(0.0, focus.y() - side / 2)),
          side, side};
}

VideoFocusPad::VideoFocusPad(QWidget* parent) : QWidget(parent), scale_(VideoZoom::defaultScale) {
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(L10n::localized(QStringLiteral("Zoom Point")));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setFocusPoint(focus_);
}

void VideoFocusPad::setImage(const QImage& image) {
  image_ = image;
  update();
}

void VideoFocusPad::setScale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  update();
}

void VideoFocusPad::setKept(QRectF kept) {
  if (kept == kept_) return;
  kept_ = kept;
  update();
}

void VideoFocusPad::setFocusPoint(QPointF focus) {
  focus_ = focus;
  update();
  setAccessibleDescription(QStringLiteral("%1%, %2%").arg(int(focus.x() * 100)).arg(int(focus.y() * 100)));
}

QRectF VideoFocusPad::pictureRect() const {
  return VideoPadPicture::fittedRect(image_.isNull() ? QSizeF(16, 9) : QSizeF(image_.size()), QSizeF(size()));
}

QRectF VideoFocusPad::windowInView() const {
  const QPointF relative((focus_.x() - kept_.x()) / std::max(kept_.width(), 0.0001),
                         (focus_.y() - kept_.y()) / std::max(kept_.height(), 0.0001));
  const QRectF w = zoomWindow(scale_, relative);
  const QRectF inPicture(kept_.x() + w.x() * kept_.width(), kept_.y() + w.y() * kept_.height(),
                         w.width() * kept_.width(), w.height() * kept_.height());
  const QRectF p = pictureRect();
  return {p.x() + inPicture.x() * p.width(), p.y() + inPicture.y() * p.height(), inPicture.width() * p.width(),
          inPicture.height() * p.height()};
}

void VideoFocusPad::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF p = pictureRect();
  VideoPadPicture::drawWell(painter, p, image_);
  QPainterPath well;
  well.addRoundedRect(p, 6, 6);
  const QRectF window = windowInView();
  QPainterPath outside = well;
  outside.addRect(window);
  outside.setFillRule(Qt::OddEvenFill);
  painter.fillPath(outside, QColor(0, 0, 0, 115));
  painter.setPen(QPen(QColor(255, 255, 255, 217), 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(window.adjusted(0.75, 0.75, -0.75, -0.75));
  const QPointF c(p.x() + focus_.x() * p.width(), p.y() + focus_.y() * p.height());
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 89));
  painter.drawEllipse(c, 10, 10);
  painter.setPen(QPen(Qt::white, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(c, 8, 8);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(176, 163, 255));
  painter.drawEllipse(c, 3, 3);
  if (hasFocus()) VideoPadPicture::drawFocusRing(painter, p);
}

void VideoFocusPad::handlePointer(QPointF at, bool final) {
  setFocusPoint(VideoPadPicture::normalizedPoint(at, pictureRect()));
  if (onChange) onChange(focus_, final);
}

void VideoFocusPad::mousePressEvent(QMouseEvent* event) {
  // Only the left button places the point; the others are the window's.
  if (event->button() != Qt::LeftButton) return event->ignore();
  setFocus(Qt::MouseFocusReason);
  handlePointer(event->position(), false);
}

void VideoFocusPad::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) handlePointer(event->position(), false);
}

void VideoFocusPad::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  handlePointer(event->position(), true);
}

void VideoFocusPad::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
    QWidget::keyPressEvent(event);
    return;
  }
  const double step = event->modifiers() & Qt::ShiftModifier ? 0.1 : 0.02;
  QPointF next = focus_;
  if (key == Qt::Key_Left) next.rx() -= step;
  if (key == Qt::Key_Right) next.rx() += step;
  if (key == Qt::Key_Up) next.ry() -= step;
  if (key == Qt::Key_Down) next.ry() += step;
  setFocusPoint({std::clamp(next.x(), 0.0, 1.0), std::clamp(next.y(), 0.0, 1.0)});
  if (onChange) onChange(focus_, true);
}

}  // namespace pictavo
