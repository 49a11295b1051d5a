#include "video/inspector/video_area_pad.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/theme/theme.h"
#include "video/inspector/video_inspector.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

int wholePercent(double fraction) { return int(std::lround(fraction * 100)); }

}  // namespace

VideoAreaPad::VideoAreaPad(const QString& label, bool dimsOutside, double smallest, QWidget* parent)
    : QWidget(parent), dimsOutside_(dimsOutside), smallest_(smallest) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAccessibleName(label);
  setAccessibleRole(this, QAccessible::Grouping);
  setToolTip(L10n::localized(QStringLiteral("Arrow keys move it; with Alt they resize it.")));
  describeArea();
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void VideoAreaPad::setImage(const QImage& image) {
  image_ = image;
  update();
}

void VideoAreaPad::setPictureSize(QSizeF size) {
  if (size == pictureSize_) return;
  pictureSize_ = size;
  update();
}

void VideoAreaPad::setDimsOutside(bool dims) {
  if (dims == dimsOutside_) return;
  dimsOutside_ = dims;
  update();
}

void VideoAreaPad::setArea(QRectF area) {
  if (area == area_) return;
  area_ = area;
  update();
  describeArea();
}

void VideoAreaPad::describeArea() {
  const QString value = QStringLiteral("%1%, %2%, %3% × %4%")
                            .arg(wholePercent(area_.x()))
                            .arg(wholePercent(area_.y()))
                            .arg(wholePercent(area_.width()))
                            .arg(wholePercent(area_.height()));
  setAccessibleValue(this, value);
  // AT-SPI reads no value text beside a group's name: the area is said before the hint.
  setAccessibleDescription(value + QStringLiteral(". ") + toolTip());
}

QRectF VideoAreaPad::pictureRect() const {
  return VideoPadPicture::fittedRect(image_.isNull() ? pictureSize_ : QSizeF(image_.size()), QSizeF(size()));
}

QRectF VideoAreaPad::areaInView() const {
  const QRectF p = pictureRect();
  return {p.x() + area_.x() * p.width(), p.y() + area_.y() * p.height(), area_.width() * p.width(),
          area_.height() * p.height()};
}

QPointF VideoAreaPad::normalizedPoint(QPointF point) const {
  return VideoPadPicture::normalizedPoint(point, pictureRect());
}

QRectF VideoAreaPad::clamped(QRectF rect) const {
  const double w = std::min(1.0, std::max(smallest_, rect.width()));
  const double h = std::min(1.0, std::max(smallest_, rect.height()));
  return {std::min(std::max(0.0, rect.x()), 1 - w), std::min(std::max(0.0, rect.y()), 1 - h), w, h};
}

void VideoAreaPad::mousePressEvent(QMouseEvent* event) {
  // Only the left button grabs; the others are the window's.
  if (event->button() != Qt::LeftButton) return event->ignore();
  setFocus(Qt::MouseFocusReason);
  const QPointF p = event->position();
  const QRectF r = areaInView();
  moved_ = false;
  const double dl = std::abs(p.x() - r.left()), dr = std::abs(p.x() - r.right());
  const double dt = std::abs(p.y() - r.top()), db = std::abs(p.y() - r.bottom());
  const bool nearEdge = dl <= edgeReach || dr <= edgeReach || dt <= edgeReach || db <= edgeReach;
  if (r.adjusted(-edgeReach, -edgeReach, edgeReach, edgeReach).contains(p) && nearEdge) {
    Resize resize;
    resize.left = dl <= edgeReach && dl <= dr;
    resize.right = dr <= edgeReach && !resize.left;
    resize.top = dt <= edgeReach && dt <= db;
    resize.bottom = db <= edgeReach && !resize.top;
    grab_ = resize;
  } else if (r.contains(p)) {
    grab_ = Move{normalizedPoint(p), area_};
  } else {
    grab_ = Draw{normalizedPoint(p)};
  }
}

void VideoAreaPad::mouseMoveEvent(QMouseEvent* event) {
  if (!grab_ || !(event->buttons() & Qt::LeftButton)) {
    updateCursor(event->position());
    return;
  }
  moved_ = true;
  const QPointF q = normalizedPoint(event->position());
  QRectF next;
  if (const auto* move = std::get_if<Move>(&*grab_)) {
    next = move->start.translated(q - move->from);
  } else if (const auto* resize = std::get_if<Resize>(&*grab_)) {
    double x0 = area_.left(), x1 = area_.right(), y0 = area_.top(), y1 = area_.bottom();
    if (resize->left) x0 = std::min(x1 - smallest_, q.x());
    if (resize->right) x1 = std::max(q.x(), x0 + smallest_);
    if (resize->top) y0 = std::min(y1 - smallest_, q.y());
    if (resize->bottom) y1 = std::max(q.y(), y0 + smallest_);
    next = QRectF(x0, y0, x1 - x0, y1 - y0);
  } else {
    const QPointF from = std::get<Draw>(*grab_).from;
    next = QRectF(std::min(q.x(), from.x()), std::min(q.y(), from.y()), std::abs(q.x() - from.x()),
                  std::abs(q.y() - from.y()));
  }
  setArea(clamped(next));
  if (onChange) onChange(area_, false);
}

void VideoAreaPad::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !grab_) return event->ignore();
  const std::optional<Grab> grab = std::exchange(grab_, std::nullopt);
  if (!moved_) {
    const auto* draw = grab ? std::get_if<Draw>(&*grab) : nullptr;
    if (!draw) return;
    setArea(clamped(QRectF(draw->from.x() - area_.width() / 2, draw->from.y() - area_.height() / 2, area_.width(),
                           area_.height())));
  }
  moved_ = false;
  if (onChange) onChange(area_, true);
}

void VideoAreaPad::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
    QWidget::keyPressEvent(event);
    return;
  }
  const double step = event->modifiers() & Qt::ShiftModifier ? 0.05 : 0.01;
  const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
  const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
  QRectF next = area_;
  if (event->modifiers() & Qt::AltModifier)
    next.setSize(QSizeF(next.width() + dx, next.height() + dy));
  else
    next.translate(dx, dy);
  setArea(clamped(next));
  if (onChange) onChange(area_, true);
}

void VideoAreaPad::updateCursor(QPointF at) {
  const QRectF inner = areaInView().adjusted(edgeReach, edgeReach, -edgeReach, -edgeReach);
  if (inner.isValid() && inner.contains(at))
    setCursor(Qt::OpenHandCursor);
  else
    unsetCursor();
}

void VideoAreaPad::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF picture = pictureRect();
  VideoPadPicture::drawWell(painter, picture, image_);
  QPainterPath well;
  well.addRoundedRect(picture, 6, 6);
  const QRectF area = areaInView();
  if (dimsOutside_) {
    QPainterPath outside = well;
    outside.addRect(area);
    outside.setFillRule(Qt::OddEvenFill);
    painter.fillPath(outside, QColor(0, 0, 0, 128));
  } else {
    painter.fillRect(area, QColor(0x86, 0xC8, 0xFF, 77));
  }
  painter.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area.adjusted(0.75, 0.75, -0.75, -0.75));
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  for (const QPointF corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()})
    painter.drawRect(QRectF(corner - QPointF(3, 3), QSizeF(6, 6)));
  if (hasFocus()) VideoPadPicture::drawFocusRing(painter, picture);
}

}  // namespace pictavo
