#include "capture/session/session_x11.h"

#include "capture/engine/capture_platform.h"
#include "platform/x11/compositing_manager.h"
#include "platform/x11/cursor_image.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/x11/qt_connection.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

namespace pictavo::SessionX11 {
namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_window_t rootWindow(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  return it.rem ? it.data->root : 0;
}

std::optional<display::DesktopCoordinates> coordinates() {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return std::nullopt;
  return display::DesktopCoordinates::current(*server);
}

}  // namespace

bool hasCompositor() { return x11::compositingManagerRuns().value_or(false); }

std::optional<QPointF> pointerLocation() {
  xcb_connection_t* c = x11::qtConnection();
  if (!c) return std::nullopt;
  Reply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, rootWindow(c)), nullptr));
  const auto coords = coordinates();
  if (!reply || !coords) return std::nullopt;
  return coords->toPoints(QPoint(reply->root_x, reply->root_y));
}

void warpPointer(QPointF point) {
  xcb_connection_t* c = x11::qtConnection();
  const auto coords = coordinates();
  if (!c || !coords) return;
  // The pixel whose top-left corner is the point: a 1-point square hanging below it (y up).
  const QPoint pixel = coords->toPixels(QRectF(point.x(), point.y() - 1, 1, 1)).topLeft();
  xcb_warp_pointer(c, XCB_NONE, rootWindow(c), 0, 0, 0, 0, static_cast<std::int16_t>(pixel.x()),
                   static_cast<std::int16_t>(pixel.y()));
  xcb_flush(c);
}

std::uint32_t inputFocus() {
  xcb_connection_t* c = x11::qtConnection();
  if (!c) return 0;
  Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  if (!reply || reply->focus == XCB_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
      reply->focus == rootWindow(c)) {
    return 0;
  }
  return reply->focus;
}

void focusWindow(std::uint32_t window) {
  xcb_connection_t* c = x11::qtConnection();
  if (!c || window == 0) return;
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return;
  // Checked: a window closed meanwhile answers BadMatch or BadWindow, which is nobody's fault.
  Reply<xcb_generic_error_t> error(xcb_request_check(
      c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)));
}

std::vector<QRectF> screenFrames() {
  std::vector<QRectF> frames;
  const auto coords = coordinates();
  if (!coords) return frames;
  for (const auto& screen : coords->screens()) frames.push_back(coords->frame(screen));
  return frames;
}

QRectF cursorFrame(QSize pixels, QPoint hotSpot, double scale, const QRectF& screenFrame, QPointF pointer) {
  const double s = scale > 0 ? scale : 1;
  const QSizeF size(pixels.width() / s, pixels.height() / s);
  return QRectF(pointer.x() - screenFrame.x() - hotSpot.x() / s,
                pointer.y() - screenFrame.y() - (size.height() - hotSpot.y() / s), size.width(), size.height());
}

std::optional<CursorSnapshot> cursorSnapshot(const QRectF& screenFrame, double scale, QPointF pointer) {
  xcb_connection_t* c = x11::qtConnection();
  if (!c) return std::nullopt;
  static const bool ready = [c] {
    Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    return bool(version);
  }();
  if (!ready) return std::nullopt;
  Reply<xcb_xfixes_get_cursor_image_reply_t> reply(
      xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
  if (!reply) return std::nullopt;
  QImage image = x11::cursorPicture(*reply);
  if (image.isNull()) return std::nullopt;
  image.setDevicePixelRatio(scale > 0 ? scale : 1);
  return CursorSnapshot{image,
                        cursorFrame(image.size(), QPoint(reply->xhot, reply->yhot), scale, screenFrame, pointer)};
}

}  // namespace pictavo::SessionX11
