#pragma once

#include <QByteArray>

#include <optional>

namespace pictavo::ImageHeader {

struct PixelSize {
  qint64 width = 0;
  qint64 height = 0;
};

// The pixel size from a PNG's header, without decoding; none unless the bytes start as a PNG.
std::optional<PixelSize> pngPixelSize(const QByteArray& bytes);

// Horizontal resolution in dots per inch from a PNG pHYs chunk or a JPEG JFIF density; none when the
// header does not state one.
std::optional<double> horizontalDpi(const QByteArray& head);

}  // namespace pictavo::ImageHeader
