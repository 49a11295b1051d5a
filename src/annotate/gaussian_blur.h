#pragma once

#include <QImage>

namespace pictavo {

// Gaussian blur with edges clamped, approximated by three box passes per axis (exact enough for redaction
// and linear in the image size whatever the radius). Works in place on 8-bit premultiplied RGBA, or on alpha alone
// (Format_Alpha8, a quarter of the work for a shadow of one colour).
namespace GaussianBlur {
void apply(QImage& image, double sigma);
}

}  // namespace pictavo
