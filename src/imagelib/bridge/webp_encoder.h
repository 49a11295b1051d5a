#pragma once

#include "foundation/errors/platform_error.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <expected>
#include <filesystem>

namespace pictavo {

struct WebPEncoderError {
  enum class Kind { fileSystem, encoding, imageUnavailable };
  Kind kind = Kind::imageUnavailable;
  QString detail;
  int code = 0;  // errno of a file system failure
  QString message() const;
};

// Every WebP export goes through the image library: the picture is written as a PNG into a private
// temporary folder and converted there.
namespace WebPEncoder {

std::expected<QByteArray, WebPEncoderError> encode(const QImage& image, int quality, bool lossless);

// The lossless export encoder as foundation's ImageEncoder takes it (setWebPEncoder): a disk that can't take the
// temporary files is said as such; any other failure is the encoder's "image unavailable" error with the reason
// beneath it.
std::expected<QByteArray, PlatformError> encodeForExport(const QImage& image);

}  // namespace WebPEncoder

// The picture in sRGB, or the same picture when it already is (or cannot be converted).
QImage convertImageToSRGB(const QImage& image);
// Rewrites a PNG file that is not in sRGB; true when it was rewritten.
bool convertPNGFileToSRGB(const std::filesystem::path& file);
bool isWebPData(const QByteArray& bytes);

}  // namespace pictavo
