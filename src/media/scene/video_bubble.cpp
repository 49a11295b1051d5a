#include "media/scene/video_bubble.h"

#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/video_json_fields.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

using namespace video_json;

namespace {

constexpr double cornerTolerance = 0.005;

std::optional<double> clampedRadius(std::optional<double> radius) {
  if (!radius || !std::isfinite(*radius)) return std::nullopt;
  return std::clamp(*radius, 0.0, 0.5);
}

// The bubble's margin from a canvas edge, as fractions of the canvas's width and height.
QPointF cornerMargins(double size, QSizeF canvas) {
  const double w = canvas.width(), h = canvas.height();
  const double m = (size * 0.5 + 0.035) * std::min(w, h);
  return {w >= 1 ? m / w : m, m / std::max(h, 1.0)};
}

}  // namespace

VideoBubble VideoBubble::recorded(const RecordingEvents& events) {
  VideoBubble bubble;
  if (!events.camera) return bubble;
  const RecordingEvents::Camera& camera = *events.camera;
  bubble.shape = camera.shape.value_or(CameraShape::circle);
  bubble.mirrors = camera.mirrored;
  bubble.cornerRadius = clampedRadius(camera.cornerRadius);
  const double w = events.source.frame.width, h = events.source.frame.height;
  if (camera.frame && w > 0 && h > 0 && camera.frame->width > 0) {
    const RecordingEvents::Rect& f = *camera.frame;
    bubble.size = std::clamp(f.width / std::min(w, h), minimumSize, maximumSize);
    bubble.center = {std::clamp((f.x + f.width / 2) / w, 0.0, 1.0), std::clamp((f.y + f.height / 2) / h, 0.0, 1.0)};
  }
  return bubble;
}

double VideoBubble::effectiveCornerRadius() const { return cornerRadius.value_or(cornerRadiusFraction(shape)); }

std::optional<VideoBubble::Corner> VideoBubble::corner(QPointF centre, QSizeF canvas) const {
  const QPointF m = cornerMargins(size, canvas);
  const bool left = std::abs(centre.x() - m.x()) < cornerTolerance;
  const bool right = std::abs(1 - m.x() - centre.x()) < cornerTolerance;
  const bool top = std::abs(centre.y() - m.y()) < cornerTolerance;
  const bool bottom = std::abs(1 - m.y() - centre.y()) < cornerTolerance;
  if (left && top) return Corner::topLeft;
  if (right && top) return Corner::topRight;
  if (left && bottom) return Corner::bottomLeft;
  if (right && bottom) return Corner::bottomRight;
  return std::nullopt;
}

QPointF VideoBubble::cornerCenter(Corner corner, QSizeF canvas) const {
  const QPointF m = cornerMargins(size, canvas);
  const bool left = corner == Corner::topLeft || corner == Corner::bottomLeft;
  const bool top = corner == Corner::topLeft || corner == Corner::topRight;
  return {left ? m.x() : 1 - m.x(), top ? m.y() : 1 - m.y()};
}

VideoBubble VideoBubble::keptInside(QSizeF canvas) const {
  const double r = std::min(canvas.width(), canvas.height()) * size / 2;
  auto keep = [r](double coordinate, double dimension) {
    const double margin = std::min(dimension >= 1 ? r / dimension : r, 0.5);
    return std::clamp(coordinate, margin, 1 - margin);
  };
  VideoBubble out = *this;
  out.center = {keep(center.x(), canvas.width()), keep(center.y(), canvas.height())};
  return out;
}

QRectF VideoBubble::frame(QSizeF canvas, double zoomProgress) const {
  const double W = canvas.width(), H = canvas.height();
  const double D = std::min(W, H) * size;
  const double p = std::isfinite(zoomProgress) ? std::clamp(zoomProgress, 0.0, 1.0) : 0.0;
  const double side = std::round((1 - (1 - zoomedSize) * p) * D);
  double x = W < D ? 0 : std::clamp(W * center.x() - D / 2, 0.0, W - D);
  double y = H < D ? 0 : std::clamp((1 - center.y()) * H - D / 2, 0.0, H - D);
  if (center.x() > 0.5) x += D - side;
  if (center.y() < 0.5) y += D - side;
  return {std::round(x), std::round(y), side, side};
}

Json VideoBubble::toJson() const {
  Json out = {{"shows", shows},
              {"center", center},
              {"size", size},
              {"shape", rawValue(shape).toStdString()},
              {"mirrors", mirrors},
              {"zoomedSize", zoomedSize}};
  json::putOptional(out, "cornerRadius", cornerRadius);
  return out;
}

std::optional<VideoBubble> VideoBubble::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  VideoBubble bubble;
  bubble.shows = boolean(object, "shows").value_or(true);
  if (const auto c = point(object, "center"); c && std::isfinite(c->x()) && std::isfinite(c->y()))
    bubble.center = {std::clamp(c->x(), 0.0, 1.0), std::clamp(c->y(), 0.0, 1.0)};
  bubble.size = clampedOr(number(object, "size"), 0.24, minimumSize, maximumSize);
  bubble.shape = choice<CameraShape>(object, "shape").value_or(CameraShape::circle);
  bubble.cornerRadius = clampedRadius(number(object, "cornerRadius"));
  bubble.mirrors = boolean(object, "mirrors").value_or(true);
  bubble.zoomedSize = clampedOr(number(object, "zoomedSize"), 0.7, minimumZoomedSize, maximumZoomedSize);
  return bubble;
}

}  // namespace pictavo
