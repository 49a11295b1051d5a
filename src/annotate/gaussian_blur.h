#pragma once

#include <QImage>

namespace pictavo {

// Gaussian blur with edges clamped, approximated by three box passes per axis (exact enough for redaction
// and linear in the image size whatever the radius). Works on 8-bit premultiplied RGBA in place.
namespace GaussianBlur {
void apply(QImage& image, double sigma);
}

}  // namespace pictavo
