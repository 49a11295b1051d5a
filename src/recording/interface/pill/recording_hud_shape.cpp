#include "recording/interface/pill/recording_hud_shape.h"

#include "capture/session/session_x11.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygon>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cmath>
#include <vector>

namespace pictavo::RecordingHUDShape {

namespace {

void setInputShape(QWidget* top, const QRegion& region) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return;
  xcb_connection_t* connection = x11->connection();
  std::vector<xcb_rectangle_t> rectangles;
  for (const QRect& r : region)
    rectangles.push_back({std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height())});
  const xcb_xfixes_region_t shape = xcb_generate_id(connection);
  xcb_xfixes_create_region(connection, shape, std::uint32_t(rectangles.size()), rectangles.data());
  xcb_xfixes_set_window_shape_region(connection, xcb_window_t(top->winId()), XCB_SHAPE_SK_INPUT, 0, 0, shape);
  xcb_xfixes_destroy_region(connection, shape);
  xcb_flush(connection);
}

QRegion scaled(const QRegion& region, qreal ratio) {
  if (ratio == 1) return region;
  QRegion out;
  for (const QRect& r : region) {
    const auto at = [ratio](int v) { return int(std::lround(v * ratio)); };
    out += QRect(QPoint(at(r.left()), at(r.top())), QPoint(at(r.right() + 1) - 1, at(r.bottom() + 1) - 1));
  }
  return out;
}

}  // namespace

QRegion region(const QPainterPath& path) { return QRegion(path.toFillPolygon().toPolygon()); }

void apply(QWidget* view, const QRegion& visible, const QRegion& clickable) {
  // A view not yet shown may still move into its panel; its show applies the shape again.
  if (!view || !view->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  QWidget* top = view->window();
  const QPoint offset = view == top ? QPoint() : view->mapTo(top, QPoint());
  if (SessionX11::hasCompositor()) top->clearMask();
  else top->setMask(visible.translated(offset));
  setInputShape(top, scaled(clickable.translated(offset), top->devicePixelRatioF()));
}

}  // namespace pictavo::RecordingHUDShape
