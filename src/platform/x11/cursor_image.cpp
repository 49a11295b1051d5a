#include "platform/x11/cursor_image.h"

#include <QPainter>

#include <xcb/xfixes.h>

namespace pictavo::x11 {

void drawCursorImage(QImage& image, QPoint origin, const xcb_xfixes_get_cursor_image_reply_t& cursor) {
  if (cursor.width == 0 || cursor.height == 0) return;
  const std::uint32_t* pixels =
      xcb_xfixes_get_cursor_image_cursor_image(const_cast<xcb_xfixes_get_cursor_image_reply_t*>(&cursor));
  const QImage sprite(reinterpret_cast<const uchar*>(pixels), cursor.width, cursor.height, cursor.width * 4,
                      QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.drawImage(QPoint(cursor.x - cursor.xhot, cursor.y - cursor.yhot) - origin, sprite);
}

}  // namespace pictavo::x11
