#include "platform/x11/window_shape.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <utility>

namespace pictavo::x11 {

WindowShape::WindowShape(xcb_connection_t* connection, std::uint32_t window) : c_(connection) {
  region_ = xcb_generate_id(c_);
  // Checked and discarded: a window gone since it was listed must leave no error in the event queue.
  xcb_discard_reply(c_, xcb_xfixes_create_region_from_window_checked(c_, region_, window, XCB_SHAPE_SK_BOUNDING)
                            .sequence);
  fetch_ = xcb_xfixes_fetch_region(c_, region_).sequence;
  xcb_discard_reply(c_, xcb_xfixes_destroy_region_checked(c_, region_).sequence);
}

WindowShape::WindowShape(WindowShape&& other) noexcept
    : c_(other.c_), region_(other.region_), fetch_(std::exchange(other.fetch_, 0)) {}

WindowShape::~WindowShape() {
  if (fetch_) xcb_discard_reply(c_, fetch_);
}

std::optional<QRegion> WindowShape::take() {
  if (!fetch_) return std::nullopt;
  xcb_generic_error_t* error = nullptr;
  xcb_xfixes_fetch_region_reply_t* reply =
      xcb_xfixes_fetch_region_reply(c_, xcb_xfixes_fetch_region_cookie_t{std::exchange(fetch_, 0)}, &error);
  std::free(error);
  if (!reply) return std::nullopt;
  QRegion shape;
  const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(reply);
  const int count = xcb_xfixes_fetch_region_rectangles_length(reply);
  // Rectangles of one band share their top and height: added as a whole, they build the region in one pass.
  QList<QRect> list;
  list.reserve(count);
  for (int i = 0; i < count; ++i) list.push_back(QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height));
  shape.setRects(list.constData(), int(list.size()));
  std::free(reply);
  return shape;
}

}  // namespace pictavo::x11
