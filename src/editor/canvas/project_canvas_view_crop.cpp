// Crop gestures: a new crop, moving it, dragging its handles, and the guides its edges snap to.
#include "editor/canvas/crop_geometry.h"
#include "editor/canvas/project_canvas_view.h"

namespace pictavo {

namespace {
QPointF clampedIntoImage(const QRectF& image, QPointF p) {
  return QPointF(std::clamp(p.x(), image.left(), image.right()), std::clamp(p.y(), image.top(), image.bottom()));
}
}  // namespace

std::vector<double> ProjectCanvasView::cropGuideXs() const {
  const double w = document_.logicalSize.width();
  std::vector<double> xs{0, w / 3, w / 2, 2 * w / 3, w};
  auto add = [&](const QRectF& r) {
    for (double x : {r.left(), r.right()})
      if (x > 0 && x < w) xs.push_back(x);
  };
  for (const AnnotationItem& item : document_.annotations) add(item.bounds());
  if (document_.windowShadow) add(document_.windowShadow->window);
  return xs;
}

std::vector<double> ProjectCanvasView::cropGuideYs() const {
  const double h = document_.logicalSize.height();
  std::vector<double> ys{0, h / 3, h / 2, 2 * h / 3, h};
  auto add = [&](const QRectF& r) {
    for (double y : {r.top(), r.bottom()})
      if (y > 0 && y < h) ys.push_back(y);
  };
  for (const AnnotationItem& item : document_.annotations) add(item.bounds());
  if (document_.windowShadow) add(document_.windowShadow->window);
  return ys;
}

void ProjectCanvasView::updateGuides(Guides guides) {
  const Guides old = std::exchange(caughtGuides_, guides);
  const double m = magnification_;
  const QSizeF size = document_.logicalSize;
  for (auto x : {old.x, guides.x})
    if (x) invalidateView(QRectF(*x - 2 / m, 0, 4 / m, size.height()));
  for (auto y : {old.y, guides.y})
    if (y) invalidateView(QRectF(0, *y - 2 / m, size.width(), 4 / m));
}

void ProjectCanvasView::cropDown(QPointF p, bool withoutSnapping) {
  const QRectF image(QPointF(0, 0), document_.logicalSize);
  const QPointF q = clampedIntoImage(image, p);
  const QRectF c = document_.crop ? document_.crop->intersected(image) : image;
  const double m = magnification_;
  for (ResizeHandle handle : allResizeHandles) {
    const double grow = 6 / m;
    if (ResizeHandles::rect(handle, c, 10 / m).adjusted(-grow, -grow, grow, grow).contains(p)) {
      drag_ = Drag::CropResize{handle, c, snapshot()};
      return;
    }
  }
  if (document_.crop && c.contains(q)) {
    drag_ = Drag::CropMove{q, c, snapshot()};
    return;
  }
  Guides guides;
  QPointF origin = q;
  if (!withoutSnapping) {
    guides.x = CropGeometry::snapped(q.x(), cropGuideXs(), 6 / m);
    guides.y = CropGeometry::snapped(q.y(), cropGuideYs(), 6 / m);
    if (guides.x) origin.setX(*guides.x);
    if (guides.y) origin.setY(*guides.y);
  }
  updateGuides(guides);
  drag_ = Drag::CropNew{origin, snapshot()};
}

void ProjectCanvasView::cropDragged(const PointerEvent& event, QPointF p) {
  const QRectF image(QPointF(0, 0), document_.logicalSize);
  const bool command = event.modifiers.testFlag(Qt::ControlModifier);
  const double reach = 6 / magnification_;
  const QRectF previous = document_.crop ? document_.crop->intersected(image) : image;
  const auto ratio = aspect(cropRatio_, document_.logicalSize);
  auto snapPoint = [&](QPointF point) {
    Guides guides;
    if (!command) {
      guides.x = CropGeometry::snapped(point.x(), cropGuideXs(), reach);
      guides.y = CropGeometry::snapped(point.y(), cropGuideYs(), reach);
      if (guides.x) point.setX(*guides.x);
      if (guides.y) point.setY(*guides.y);
    }
    updateGuides(guides);
    return point;
  };
  QRectF next;
  if (const auto* crop = std::get_if<Drag::CropNew>(&drag_)) {
    const QPointF q = snapPoint(clampedIntoImage(image, p));
    next = ratio ? CropGeometry::ratioRect(crop->origin, q, *ratio, image) : QRectF(crop->origin, q).normalized();
  } else if (const auto* crop = std::get_if<Drag::CropMove>(&drag_)) {
    QRectF moved = crop->start.translated(p - crop->origin);
    Guides guides;
    if (!command) {
      const auto pullX = CropGeometry::snapOffset({moved.left(), moved.center().x(), moved.right()}, cropGuideXs(), reach);
      const auto pullY = CropGeometry::snapOffset({moved.top(), moved.center().y(), moved.bottom()}, cropGuideYs(), reach);
      if (pullX) guides.x = pullX->guide;
      if (pullY) guides.y = pullY->guide;
      moved.translate(pullX ? pullX->offset : 0, pullY ? pullY->offset : 0);
    }
    updateGuides(guides);
    const double w = image.width(), h = image.height();
    moved.moveTo(std::max(0.0, std::min(moved.left(), w - moved.width())),
                 std::max(0.0, std::min(moved.top(), h - moved.height())));
    next = moved;
  } else if (const auto* crop = std::get_if<Drag::CropResize>(&drag_)) {
    const QPointF q = snapPoint(clampedIntoImage(image, p));
    next = ratio ? CropGeometry::ratioCropRect(crop->handle, crop->start, q, *ratio, image)
                 : CropGeometry::freeCropRect(crop->handle, crop->start, q);
  } else {
    return;
  }
  document_.crop = next;
  invalidateCropChange(previous, next.intersected(image));
}

void ProjectCanvasView::cropUp(const EditState& before) {
  updateGuides(Guides{});
  const std::optional<QRectF> final = document_.crop;
  document_.crop = before.crop;
  if (final && final->width() >= 4 && final->height() >= 4) {
    setCrop(final);
  }
  update();
}

}  // namespace pictavo
