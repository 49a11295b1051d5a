#pragma once

#include <QRegion>

#include <cstdint>

namespace pictavo::x11 {

// Where the X window `window` takes the pointer (its input shape, in its own device pixels): a press elsewhere
// goes to what lies beneath. Does nothing off X11.
void setInputShape(std::uint32_t window, const QRegion& region);

}  // namespace pictavo::x11
