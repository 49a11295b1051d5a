#pragma once

#include <QImage>
#include <QPoint>

struct xcb_xfixes_get_cursor_image_reply_t;

namespace pictavo::x11 {

// The pointer picture of an XFixes cursor-image reply, premultiplied ARGB; null when the reply is empty or
// shorter than its stated width × height (a server's size fields are not trusted past the reply's length).
// The picture is a copy: it outlives the reply.
QImage cursorPicture(const xcb_xfixes_get_cursor_image_reply_t& cursor);

// Draws the pointer picture of an XFixes cursor-image reply onto `image`, whose top-left corner is `origin` in
// root coordinates.
void drawCursorImage(QImage& image, QPoint origin, const xcb_xfixes_get_cursor_image_reply_t& cursor);

}  // namespace pictavo::x11
