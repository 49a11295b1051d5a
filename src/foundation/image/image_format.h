#pragma once

#include "foundation/raw_value.h"

#include <QString>

namespace pictavo {

// File format of saved images.
enum class ImageFormat { png, jpeg, heic, webp };

template <>
struct RawValues<ImageFormat> {
  static constexpr auto entries = rawValueTable<ImageFormat, std::string_view>({
      {ImageFormat::png, "png"},
      {ImageFormat::jpeg, "jpeg"},
      {ImageFormat::heic, "heic"},
      {ImageFormat::webp, "webp"},
  });
};

// "PNG", "JPEG", "HEIC", "WebP" (not localised).
QString title(ImageFormat format);
// "png", "jpg", "heic", "webp".
QString fileExtension(ImageFormat format);
// The format's MIME type ("image/png", ...).
QString mimeType(ImageFormat format);

}  // namespace pictavo
