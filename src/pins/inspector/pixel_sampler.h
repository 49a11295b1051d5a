#pragma once

#include "pins/inspector/pixel_color.h"

#include <QImage>

#include <optional>

namespace pictavo {

// Reads one pixel (column x, row y from the top) as sRGB, over transparent black: a partly transparent pixel
// reads darker, a transparent one black. None outside the picture.
namespace PixelSampler {
std::optional<PixelColor> color(const QImage& image, int x, int y);
}

}  // namespace pictavo
