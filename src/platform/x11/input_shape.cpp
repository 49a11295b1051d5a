#include "platform/x11/input_shape.h"

#include "platform/x11/qt_connection.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cmath>
#include <vector>

namespace pictavo::x11 {

void setInputShape(std::uint32_t window, const QRegion& region, qreal ratio) {
  xcb_connection_t* connection = qtConnection();
  if (!connection || !window) return;
  std::vector<xcb_rectangle_t> rectangles;
  const auto at = [ratio](int v) { return int(std::lround(v * ratio)); };
  for (const QRect& r : region) {
    const QRect pixels(QPoint(at(r.left()), at(r.top())), QPoint(at(r.right() + 1) - 1, at(r.bottom() + 1) - 1));
    rectangles.push_back({std::int16_t(pixels.x()), std::int16_t(pixels.y()), std::uint16_t(pixels.width()),
                          std::uint16_t(pixels.height())});
  }
  const xcb_xfixes_region_t shape = xcb_generate_id(connection);
  xcb_xfixes_create_region(connection, shape, std::uint32_t(rectangles.size()), rectangles.data());
  xcb_xfixes_set_window_shape_region(connection, xcb_window_t(window), XCB_SHAPE_SK_INPUT, 0, 0, shape);
  xcb_xfixes_destroy_region(connection, shape);
  xcb_flush(connection);
}

}  // namespace pictavo::x11
