#pragma once

#include "foundation/errors/platform_error.h"
#include "foundation/image/image_format.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <expected>
#include <functional>

namespace pictavo {

// Turns a finished capture into the bytes of an image file. PNG and JPEG are written by Qt's image writers,
// HEIC by libheif; WebP goes to the WebP encoder that the image library installs (setWebPEncoder).
namespace ImageEncoder {

inline constexpr double defaultQuality = 0.9;

// The error of an image that cannot be encoded: "The image couldn't be read or rendered."
PlatformError imageUnavailable();

// Encodes `image` in `format`; `quality` (0...1) is used by JPEG and HEIC only. WebP is always lossless and
// always sRGB, whatever `convertToSRGB` and `quality` say.
std::expected<QByteArray, PlatformError> encode(const QImage& image, ImageFormat format, bool convertToSRGB,
                                                double quality);

// The image to save for a document of `contentSize` points: `rendered` itself at full resolution, or when it
// is already no wider than its point width; else scaled to the point size (sides rounded half away from
// zero) in 8-bit sRGB.
QImage outputImage(const QImage& rendered, QSizeF contentSize, bool fullResolution);

// The image in sRGB: the same image when it is already sRGB (or has no colour space), else redrawn into
// 8-bit sRGB with premultiplied alpha; the original when the conversion is impossible.
QImage convertToSRGB(const QImage& image);

// Whether convertToSRGB would redraw the image: it has a colour space, and not sRGB.
bool needsSRGBConversion(const QImage& image);

// The lossless WebP encoder (it converts to sRGB itself). Until one is installed, WebP fails with
// imageUnavailable().
using WebPEncode = std::function<std::expected<QByteArray, PlatformError>(const QImage&)>;
void setWebPEncoder(WebPEncode encoder);

}  // namespace ImageEncoder
}  // namespace pictavo
