#include "platform/display/desktop_coordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace pictavo::display {

DesktopCoordinates::DesktopCoordinates(std::vector<Screen> screens) : screens_(std::move(screens)) {
  for (Screen& screen : screens_) {
    if (!(screen.scale > 0) || !std::isfinite(screen.scale)) screen.scale = 1.0;
  }
}

DesktopCoordinates DesktopCoordinates::current(DisplayServer& server) {
  std::vector<Screen> screens;
  const bool haveQt = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  for (const Monitor& monitor : server.monitors()) {
    double scale = 1.0;
    if (haveQt) {
      for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == monitor.name) scale = screen->devicePixelRatio();
      }
    }
    screens.push_back({monitor, scale});
  }
  return DesktopCoordinates(std::move(screens));
}

QRectF DesktopCoordinates::logicalFrame(const Screen& screen) const {
  const QRect& g = screen.monitor.geometry;
  return QRectF(g.x(), g.y(), g.width() / screen.scale, g.height() / screen.scale);
}

double DesktopCoordinates::primaryHeight() const {
  for (const Screen& screen : screens_) {
    if (screen.monitor.primary) return logicalFrame(screen).height();
  }
  return screens_.empty() ? 0.0 : logicalFrame(screens_.front()).height();
}

const DesktopCoordinates::Screen* DesktopCoordinates::screenForNative(const QRect& pixels) const {
  const Screen* best = nullptr;
  qint64 bestArea = -1;
  for (const Screen& screen : screens_) {
    const QRect overlap = screen.monitor.geometry.intersected(pixels);
    const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
    if (area > bestArea) {
      best = &screen;
      bestArea = area;
    }
  }
  return best;
}

const DesktopCoordinates::Screen* DesktopCoordinates::screenForLogical(const QRectF& logical) const {
  const Screen* best = nullptr;
  double bestArea = -1;
  for (const Screen& screen : screens_) {
    const QRectF overlap = logicalFrame(screen).intersected(logical);
    const double area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
    if (area > bestArea) {
      best = &screen;
      bestArea = area;
    }
  }
  return best;
}

QRectF DesktopCoordinates::toLogical(const QRect& pixels) const {
  const Screen* screen = screenForNative(pixels);
  if (!screen) return QRectF(pixels);
  const QPointF origin = screen->monitor.geometry.topLeft();
  const double s = screen->scale;
  return QRectF(origin + (QPointF(pixels.topLeft()) - origin) / s, QSizeF(pixels.size()) / s);
}

QRect DesktopCoordinates::toNative(const QRectF& logical) const {
  const Screen* screen = screenForLogical(logical);
  const QPointF origin = screen ? QPointF(screen->monitor.geometry.topLeft()) : QPointF();
  const double s = screen ? screen->scale : 1.0;
  const QPointF topLeft = origin + (logical.topLeft() - origin) * s;
  const QPointF bottomRight = origin + (logical.bottomRight() - origin) * s;
  // Edges that are whole up to floating-point noise stay put; others grow outwards to whole pixels.
  const int left = int(std::floor(topLeft.x() + 0.01));
  const int top = int(std::floor(topLeft.y() + 0.01));
  const int right = int(std::ceil(bottomRight.x() - 0.01));
  const int bottom = int(std::ceil(bottomRight.y() - 0.01));
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

QRectF DesktopCoordinates::toPoints(const QRect& pixels) const {
  const QRectF logical = toLogical(pixels);
  return QRectF(logical.x(), primaryHeight() - logical.bottom(), logical.width(), logical.height());
}

QRect DesktopCoordinates::toPixels(const QRectF& points) const {
  return toNative(QRectF(points.x(), primaryHeight() - points.bottom(), points.width(), points.height()));
}

QPointF DesktopCoordinates::toPoints(const QPoint& pixel) const {
  const QRectF logical = toLogical(QRect(pixel, QSize(1, 1)));
  return QPointF(logical.x(), primaryHeight() - logical.y());
}

QRectF DesktopCoordinates::logicalRect(const QRectF& points, double primaryHeight) {
  return QRectF(points.x(), primaryHeight - points.bottom(), points.width(), points.height());
}

QRectF DesktopCoordinates::frame(const Screen& screen) const {
  const QRectF logical = logicalFrame(screen);
  return QRectF(logical.x(), primaryHeight() - logical.bottom(), logical.width(), logical.height());
}

const DesktopCoordinates::Screen* DesktopCoordinates::screenWithId(std::uint32_t id) const {
  for (const Screen& screen : screens_) {
    if (screen.monitor.id == id) return &screen;
  }
  return nullptr;
}

}  // namespace pictavo::display
