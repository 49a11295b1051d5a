#include "pins/pin_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pictavo::PinGeometry {
namespace {

constexpr std::array<double, 11> zoomSteps{0.25, 0.33, 0.5, 0.67, 0.75, 1, 1.25, 1.5, 2, 3, 4};

}  // namespace

double nextStepUp(double zoom) {
  for (double step : zoomSteps)
    if (step > zoom + 0.001) return step;
  return maxZoom;
}

double nextStepDown(double zoom) {
  for (auto step = zoomSteps.rbegin(); step != zoomSteps.rend(); ++step)
    if (*step < zoom - 0.001) return *step;
  return minZoom;
}

double clampZoom(double zoom) {
  if (std::isnan(zoom)) return minZoom;
  return std::clamp(zoom, minZoom, maxZoom);
}

QRectF zoomedFrame(QSizeF originalSize, const QRectF& frame, double zoom, std::optional<QPointF> anchor) {
  const double width = std::max(minSide, std::round(originalSize.width() * zoom));
  const double height = std::max(minSide, std::round(originalSize.height() * zoom));
  const QPointF a = anchor.value_or(frame.center());
  const double fx = frame.width() > 0 ? (a.x() - frame.left()) / frame.width() : 0.5;
  const double fy = frame.height() > 0 ? (a.y() - frame.top()) / frame.height() : 0.5;
  return {std::round(a.x() - fx * width), std::round(a.y() - fy * height), width, height};
}

QRectF clipboardFrame(QSizeF size, QPointF pointer, const QRectF& visible) {
  if (size.width() <= 0 || size.height() <= 0) return {};
  const double scale =
      std::min({1.0, 0.6 * visible.width() / size.width(), 0.6 * visible.height() / size.height()});
  const double w = size.width() * scale;
  const double h = size.height() * scale;
  // The far edge wins when the picture is larger than the area.
  const double x = std::min(std::max(visible.left(), pointer.x() - w / 2), visible.right() - w);
  const double y = std::min(std::max(visible.top(), pointer.y() - h / 2), visible.bottom() - h);
  return {x, y, w, h};
}

QPointF accessoryOrigin(QSizeF accessory, const QRectF& pin, const QRectF& visible) {
  const double w = accessory.width();
  const double h = accessory.height();
  const double x = std::max(visible.left() + 4, std::min(visible.right() - w - 4, pin.center().x() - w / 2));
  double y = pin.bottom() + 8;
  if (y + h > visible.bottom() - 4) y = std::max(visible.top() + 4, pin.top() - 8 - h);
  return {std::round(x), std::round(y)};
}

std::optional<double> drawingReduction(QSize pixels, QSizeF pinned) {
  if (pixels.isEmpty() || pinned.width() <= 0 || pinned.height() <= 0) return std::nullopt;
  const double s = std::min(8 * pinned.width() / pixels.width(), 8 * pinned.height() / pixels.height());
  if (s >= 0.5) return std::nullopt;
  return s;
}

}  // namespace pictavo::PinGeometry
