#include "platform/x11/cursor_image.h"

#include <QPainter>

#include <xcb/xfixes.h>

#include <cstdint>

namespace pictavo::x11 {

QImage cursorPicture(const xcb_xfixes_get_cursor_image_reply_t& cursor) {
  // `length` counts the 4-byte words after the 32-byte reply header: exactly the pixels the server sent.
  const std::uint64_t pixelCount = std::uint64_t(cursor.width) * cursor.height;
  if (pixelCount == 0 || pixelCount > cursor.length) return {};
  const std::uint32_t* pixels =
      xcb_xfixes_get_cursor_image_cursor_image(const_cast<xcb_xfixes_get_cursor_image_reply_t*>(&cursor));
  return QImage(reinterpret_cast<const uchar*>(pixels), cursor.width, cursor.height, cursor.width * 4,
                QImage::Format_ARGB32_Premultiplied)
      .copy();
}

void drawCursorImage(QImage& image, QPoint origin, const xcb_xfixes_get_cursor_image_reply_t& cursor) {
  const QImage sprite = cursorPicture(cursor);
  if (sprite.isNull()) return;
  QPainter painter(&image);
  painter.drawImage(QPoint(cursor.x - cursor.xhot, cursor.y - cursor.yhot) - origin, sprite);
}

}  // namespace pictavo::x11
