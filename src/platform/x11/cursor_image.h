#pragma once

#include <QImage>
#include <QPoint>

struct xcb_xfixes_get_cursor_image_reply_t;

namespace pictavo::x11 {

// Draws the pointer picture of an XFixes cursor-image reply onto `image`, whose top-left corner is `origin` in
// root coordinates.
void drawCursorImage(QImage& image, QPoint origin, const xcb_xfixes_get_cursor_image_reply_t& cursor);

}  // namespace pictavo::x11
