#pragma once

#include "imagelib/image.h"

namespace pictavo::imagelib {

// How close a compressed picture stays to its original as a viewer sees it: both are laid over white, blurred
// (Gaussian, sigma 2 pixels) and compared as PSNR in dB over R, G and B. The blur averages dithering out, which
// plain PSNR punishes, and leaves the bands of an undithered palette, which it hardly sees. Both pictures have
// the same size; any channel count. Identical pictures answer infinity.
double blurredPsnr(const Image& original, const Image& compressed);

}  // namespace pictavo::imagelib
