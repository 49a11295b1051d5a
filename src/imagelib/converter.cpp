#include "imagelib/converter.h"

#include "imagelib/dispatch.h"
#include "imagelib/image_codec.h"
#include "imagelib/jpeg_path.h"
#include "imagelib/metadata.h"
#include "imagelib/sniffer.h"
#include "imagelib/webp_path.h"

namespace pictavo::imagelib {

LibResult<Bytes> convert_image(Bytes owned, std::uint32_t target, const Parameters& parameters) {
  const Bytes input = std::move(owned);
  if (target > static_cast<std::uint32_t>(ImageKind::tiff)) return failure(10400, "Output format is unknown");
  const auto targetKind = static_cast<ImageKind>(target);
  const ImageKind inputKind = sniffKind(input);
  if (inputKind == targetKind) return failure(10407, "Cannot convert to the same format");

  auto image = decodeImage(input);
  if (!image) return failure(10403, image.error());
  const std::uint16_t orientation = read_orientation(input);

  std::optional<Bytes> icc, exif;
  if (parameters.keepMetadata == 1) {
    const bool reset = inputKind == ImageKind::jpeg && orientation >= 2;
    if (inputKind == ImageKind::jpeg && orientation >= 2 && orientation <= 8)
      *image = apply_orientation(*image, orientation);
    auto metadata = read_container_metadata(input);
    if (!metadata) return failure(10401, metadata.error());
    icc = std::move(metadata->icc);
    exif = std::move(metadata->exif);
    if (reset && exif) exif = rewrite_orientation(*exif, 1);
  }
  if (targetKind == ImageKind::jpeg && image->hasAlpha()) *image = withoutAlpha(*image);

  LibResult<Bytes> compressed;
  if (targetKind == ImageKind::webp) {
    // The WebP path would decode a lossless WebP back to these very pixels; it is given them instead.
    if (auto problem = webp_size_problem(*image); !problem.empty()) return failure(10404, problem);
    compressed = compress_webp_pixels(std::move(*image), parameters, orientation);
  } else if (targetKind == ImageKind::jpeg && parameters.jpegLossless == 0) {
    // An intermediate JPEG re-encoded by the path would be a second lossy generation.
    compressed = compress_jpeg_pixels(std::move(*image), parameters, orientation);
  } else {
    auto encoded = encode_in_format(*image, targetKind);
    if (!encoded) return failure(10404, encoded.error());
    *image = Image();
    compressed = compress_in_memory(std::move(*encoded), parameters, orientation);
  }
  if (!compressed) return failure(10405, compressed.error().rendered());
  if (parameters.keepMetadata != 1) return compressed;

  auto written = write_container_metadata(*compressed, icc, exif);
  if (written) return std::move(*written);
  switch (written.error().kind) {
    case ContainerWriteFailure::notAContainer: return compressed;
    case ContainerWriteFailure::unparsable: return failure(10408, written.error().message);
    default: return failure(10409, written.error().message);
  }
}

}  // namespace pictavo::imagelib
