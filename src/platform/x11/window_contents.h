#pragma once

#include <QImage>

#include <cstdint>

namespace pictavo::x11 {

// What one of the application's own X windows holds now, read from the X server over Qt's connection; null
// outside X (or XWayland) or when the server refuses. Qt's own window grab reads the root's pixels there,
// which under XWayland hold none of the windows.
QImage ownWindowContents(std::uint32_t window);

}  // namespace pictavo::x11
