#pragma once

#include <QRegion>

#include <cstdint>

namespace pictavo::x11 {

// Where the X window `window` takes the pointer (its input shape): a press elsewhere goes to what lies beneath.
// `region` is in the window's own coordinates, `ratio` its device pixels to one of them. Does nothing off X11.
void setInputShape(std::uint32_t window, const QRegion& region, qreal ratio);

}  // namespace pictavo::x11
