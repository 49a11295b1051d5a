#pragma once

#include <QImage>

namespace pictavo {

// The image brought down (smoothly) so that its longer side is at most `maxSide` pixels; never enlarged.
QImage downscaledImage(const QImage& image, int maxSide);

}  // namespace pictavo
