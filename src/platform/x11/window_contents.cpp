#include "platform/x11/window_contents.h"

#include "platform/x11/qt_connection.h"
#include "platform/x11/xcb_reply.h"

#include <xcb/xcb.h>

#include <cstring>

namespace pictavo::x11 {

QImage ownWindowContents(std::uint32_t window) {
  xcb_connection_t* c = qtConnection();
  if (!c || window == 0) return {};
  const auto geometry = takeReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  if (!geometry || geometry->width == 0 || geometry->height == 0) return {};
  const auto reply = takeReply(xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u), nullptr));
  const int width = geometry->width;
  const int height = geometry->height;
  // Only the layout every X server here uses: 32 bits a pixel, least significant byte first.
  if (!reply || (reply->depth != 24 && reply->depth != 32) ||
      xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
      xcb_get_image_data_length(reply.get()) < width * height * 4)
    return {};
  QImage image(width, height, reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    std::memcpy(line, xcb_get_image_data(reply.get()) + std::size_t(y) * width * 4, std::size_t(width) * 4);
    // A depth-24 pixel's top byte is padding, which Qt reads as opacity.
    if (reply->depth == 24)
      for (int x = 0; x < width; ++x) line[x] |= 0xff000000u;
  }
  return image;
}

}  // namespace pictavo::x11
