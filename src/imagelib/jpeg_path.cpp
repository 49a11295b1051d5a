#include "imagelib/jpeg_path.h"

#include "imagelib/image_codec.h"
#include "imagelib/jpeg_codec.h"
#include "imagelib/jpeg_parts.h"
#include "imagelib/jpeg_segments.h"
#include "imagelib/metadata.h"
#include "imagelib/resize.h"

#include <algorithm>
#include <cstdlib>

namespace pictavo::imagelib {
namespace {

constexpr std::uint32_t kInternalJpegError = 20100;
constexpr std::uint32_t kJpegAttachParse = 20110;

int chromaIndex(ChromaSubsampling c) {
  switch (c) {
    case ChromaSubsampling::s444: return 0;
    case ChromaSubsampling::s422: return 1;
    case ChromaSubsampling::s420: return 2;
    case ChromaSubsampling::s411: return 3;
    default: return 4;
  }
}

}  // namespace

LibResult<Bytes> recompress_jpeg(ByteView jpeg, const Parameters& parameters) {
  il_jpeg_recompress_options options{};
  options.lossless = parameters.jpegLossless != 0;
  options.progressive = parameters.jpegProgressive != 0;
  options.quality = static_cast<int>(std::min<std::uint32_t>(parameters.jpegQuality, 100));
  options.chroma = chromaIndex(parameters.chroma);
  options.keep_icc = parameters.keepIccProfile != 0;
  options.keep_metadata = parameters.keepMetadata != 0;
  options.limit = kDecodeLimit;
  std::uint8_t* out = nullptr;
  std::size_t length = 0;
  il_jpeg_error_info error{};
  const int rc = il_jpeg_recompress(jpeg.data(), jpeg.size(), &options, &out, &length, &error);
  if (rc != 0) {
    if (error.out_of_memory) throw std::bad_alloc();
    if (rc == 1) return failure(kInternalJpegError, "Internal JPEG error: " + std::to_string(error.msg_code));
    return failure(kInternalJpegError, std::string("Internal JPEG error: ") + error.text);
  }
  Bytes bytes(out, out + length);
  std::free(out);
  return bytes;
}

LibResult<Bytes> compress_jpeg_pixels(Image image, const Parameters& parameters, std::uint16_t sourceOrientation) {
  if (parameters.resizing()) {
    const auto size = target_dimensions(parameters.targetWidth, parameters.targetHeight, image.width, image.height);
    if (exceedsDecodeLimit(size.width, size.height, image.channels))
      return failure(10302, "The scaled image would need more than the 536870912-byte limit");
    image = scaleLanczos3(image, size.width, size.height);
  }
  const il_jpeg_encode_options options{static_cast<int>(std::min<std::uint32_t>(parameters.jpegQuality, 100)), 0,
                                       parameters.jpegProgressive != 0, chromaIndex(parameters.chroma)};
  const auto codecFailure = [](const il_jpeg_error_info& error) -> LibResult<Bytes> {
    if (error.out_of_memory) throw std::bad_alloc();
    return failure(kInternalJpegError, "Internal JPEG error: " + std::to_string(error.msg_code));
  };
  Bytes bytes;
  if (const int parts = options.progressive ? jpegPartsFor(image) : 1; parts > 1) {
    auto split = encodeJpegInParts(image, options, parts);
    // The parts lean on how libjpeg lays out its coefficients: where that fails, the single encode still can.
    if (!split && split.error().out_of_memory) throw std::bad_alloc();
    if (split && *split) bytes = std::move(**split);
  }
  if (bytes.empty()) {
    std::uint8_t* out = nullptr;
    std::size_t length = 0;
    il_jpeg_error_info error{};
    if (il_jpeg_encode(image.pixels.data(), image.width, image.height, image.channels, &options, &out, &length,
                       &error) != 0)
      return codecFailure(error);
    bytes.assign(out, out + length);
    std::free(out);
  }
  if (auto orientation = orientation_only_exif({}, parameters, sourceOrientation))
    return attach_jpeg_metadata(std::move(bytes), std::nullopt, orientation);
  return bytes;
}

LibResult<Bytes> attach_jpeg_metadata(Bytes jpeg, const std::optional<Bytes>& icc, const std::optional<Bytes>& exif) {
  auto stream = parseJpeg(jpeg);
  if (!stream) return failure(kJpegAttachParse, "Failed to parse JPEG for metadata saving");
  if (icc && !setJpegIccProfile(*stream, *icc)) return failure(kJpegAttachParse, "The ICC profile is too large for a JPEG");
  if (exif && !setJpegExif(*stream, *exif)) return failure(kJpegAttachParse, "The EXIF block is too large for a JPEG");
  return serializeJpeg(*stream);
}

LibResult<Bytes> compress_jpeg(ByteView input, const Parameters& parameters,
                               std::optional<std::uint16_t> sourceOrientation) {
  auto orientation = orientation_only_exif(input, parameters, sourceOrientation);
  Bytes resized;
  ByteView source = input;
  if (parameters.resizing()) {
    auto r = resize_image(input, parameters.targetWidth, parameters.targetHeight, ImageKind::jpeg,
                          parameters.keepMetadata != 0 || parameters.keepOrientation != 0);
    if (!r) return r;
    resized = std::move(*r);
    if (parameters.keepMetadata != 0 || parameters.keepIccProfile != 0) {
      if (auto original = parseJpeg(input)) {
        auto icc = jpegIccProfile(*original);
        auto exif = parameters.keepMetadata != 0 ? jpegExif(*original) : std::nullopt;
        if (icc || exif) {
          auto attached = attach_jpeg_metadata(std::move(resized), icc, exif);
          if (!attached) return attached;
          resized = std::move(*attached);
        }
      }
    }
    source = resized;
  }
  auto result = recompress_jpeg(source, parameters);
  if (!result) return result;
  if (orientation) return attach_jpeg_metadata(std::move(*result), std::nullopt, orientation);
  return result;
}

}  // namespace pictavo::imagelib
