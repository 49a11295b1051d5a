#include "imagelib/image_codec.h"

#include "imagelib/byte_order.h"
#include "imagelib/jpeg_codec.h"
#include "imagelib/png_chunks.h"
#include "imagelib/png_rows.h"

#include <spng.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pictavo::imagelib {
namespace {

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

std::string formatName(ImageKind kind) {
  switch (kind) {
    case ImageKind::jpeg: return "Jpeg";
    case ImageKind::png: return "Png";
    case ImageKind::gif: return "Gif";
    case ImageKind::webp: return "WebP";
    case ImageKind::tiff: return "Tiff";
    default: return "Unknown";
  }
}

std::string notSupported(ImageKind kind) { return "The image format " + formatName(kind) + " is not supported"; }

// spng inflates through zlib, which is most of its time on a large capture; libdeflate inflates the same stream
// many times faster. Captures are plain 8-bit RGB or RGBA, so those are decoded here when the file is sound in
// every respect; anything else or anything doubtful (nullopt) goes to spng, whose verdict and errors then hold.
std::optional<Image> decodeTruecolourPng(ByteView png, bool keepChannels) {
  auto chunks = parsePngChunks(png);
  if (!chunks || chunks->front().typeName() != "IHDR" || chunks->front().data.size() != 13) return std::nullopt;
  const std::uint8_t* ihdr = chunks->front().data.data();
  const std::uint32_t width = readBE32(ihdr), height = readBE32(ihdr + 4);
  const std::uint8_t colourType = ihdr[9];
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || ihdr[8] != 8 ||
      (colourType != SPNG_COLOR_TYPE_TRUECOLOR && colourType != SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) || ihdr[10] != 0 ||
      ihdr[11] != 0 || ihdr[12] != 0 || exceedsDecodeLimit(width, height, 4))
    return std::nullopt;
  std::vector<ByteView> data;
  std::optional<std::array<std::uint16_t, 3>> key;
  bool dataSeen = false, dataEnded = false;
  for (std::size_t i = 1; i < chunks->size(); ++i) {
    const PngChunk& c = (*chunks)[i];
    if (c.is("IDAT")) {
      if (dataEnded) return std::nullopt;
      data.push_back(c.data);
      dataSeen = true;
      continue;
    }
    dataEnded = dataSeen;
    if (c.is("tRNS")) {
      if (colourType != SPNG_COLOR_TYPE_TRUECOLOR || c.data.size() != 6 || dataSeen || key) return std::nullopt;
      key = {readBE16(&c.data[0]), readBE16(&c.data[2]), readBE16(&c.data[4])};
    } else if (c.is("PLTE")) {
      if (dataSeen || key || c.data.empty() || c.data.size() % 3 != 0 || c.data.size() > 768) return std::nullopt;
    } else if (c.critical() && !c.is("IEND")) {
      return std::nullopt;
    }
  }
  if (!dataSeen) return std::nullopt;

  Image image;
  image.width = width;
  image.height = height;
  image.channels = static_cast<std::uint8_t>(keepChannels && colourType == SPNG_COLOR_TYPE_TRUECOLOR && !key ? 3 : 4);
  const unsigned bpp = colourType == SPNG_COLOR_TYPE_TRUECOLOR ? 3 : 4;
  const std::size_t rowBytes = std::size_t{width} * bpp, filteredSize = (rowBytes + 1) * height;
  const std::size_t outRow = std::size_t{width} * image.channels;
  // Not cleared first: inflating writes every byte.
  const std::unique_ptr<std::uint8_t[]> filtered(new std::uint8_t[filteredSize]);
  if (!inflateImageData(data, filtered.get(), filteredSize)) return std::nullopt;
  data.clear();

  image.pixels.resize(outRow * height);
  const bool unfiltered = unfilterRows(filtered.get(), height, rowBytes, bpp, [&](std::uint32_t y, const std::uint8_t* row) {
    std::uint8_t* out = image.pixels.data() + y * outRow;
    if (image.channels == bpp) {
      std::memcpy(out, row, rowBytes);
    } else if (!key) {
      for (std::uint32_t x = 0; x < width; ++x)
        out[4 * x] = row[3 * x], out[4 * x + 1] = row[3 * x + 1], out[4 * x + 2] = row[3 * x + 2], out[4 * x + 3] = 255;
    } else {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = row + 3 * x;
        out[4 * x] = p[0], out[4 * x + 1] = p[1], out[4 * x + 2] = p[2];
        out[4 * x + 3] = p[0] == (*key)[0] && p[1] == (*key)[1] && p[2] == (*key)[2] ? 0 : 255;
      }
    }
  });
  if (!unfiltered) return std::nullopt;
  return image;
}

std::expected<Image, std::string> decodePngAs(ByteView png, bool keepChannels) {
  if (auto image = decodeTruecolourPng(png, keepChannels)) return std::move(*image);
  SpngContext ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) throw std::bad_alloc();
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  spng_set_png_buffer(ctx.get(), png.data(), png.size());
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr)) return std::unexpected(spng_strerror(e));
  spng_trns trns{};
  const bool hasTrns = spng_get_trns(ctx.get(), &trns) == 0;
  Image image;
  image.width = ihdr.width;
  image.height = ihdr.height;
  image.channels = 4;
  if (keepChannels) {
    const bool grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    const bool alpha = hasTrns || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                       ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    image.channels = static_cast<std::uint8_t>((grey ? 1 : 3) + (alpha ? 1 : 0));
  }
  if (exceedsDecodeLimit(ihdr.width, ihdr.height, 4)) return std::unexpected(kTooLarge);
  std::size_t size = 0;
  if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) return std::unexpected(spng_strerror(e));
  Bytes rgba(size);
  if (int e = spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
    return std::unexpected(spng_strerror(e));
  if (image.channels == 4) {
    image.pixels = std::move(rgba);
    return image;
  }
  static constexpr int kPick[5][4] = {{}, {0}, {0, 3}, {0, 1, 2}, {0, 1, 2, 3}};
  const std::size_t count = std::size_t{image.width} * image.height;
  image.pixels.resize(count * image.channels);
  for (std::size_t i = 0; i < count; ++i)
    for (int c = 0; c < image.channels; ++c) image.pixels[i * image.channels + c] = rgba[i * 4 + kPick[image.channels][c]];
  return image;
}

std::expected<Image, std::string> decodeJpeg(ByteView bytes) {
  std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0, height = 0;
  int channels = 0;
  il_jpeg_error_info error{};
  if (il_jpeg_decode(bytes.data(), bytes.size(), kDecodeLimit, &pixels, &width, &height, &channels, &error) != 0) {
    if (error.out_of_memory) throw std::bad_alloc();
    return std::unexpected(std::string(error.text));
  }
  Image image;
  image.width = width;
  image.height = height;
  image.channels = static_cast<std::uint8_t>(channels);
  image.pixels.assign(pixels, pixels + std::size_t{width} * height * channels);
  std::free(pixels);
  return image;
}

std::expected<Image, std::string> decodeWebP(ByteView bytes) {
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
    return std::unexpected("The WebP data could not be decoded");
  if (exceedsDecodeLimit(features.width, features.height, 4)) return std::unexpected(kTooLarge);
  Image image;
  image.width = static_cast<std::uint32_t>(features.width);
  image.height = static_cast<std::uint32_t>(features.height);
  if (features.has_animation) {
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    const WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                              WebPAnimDecoderDelete);
    WebPAnimInfo info{};
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) ||
        !WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
      return std::unexpected("The WebP animation could not be decoded");
    image.width = info.canvas_width;
    image.height = info.canvas_height;
    image.channels = 4;
    image.pixels.assign(frame, frame + std::size_t{info.canvas_width} * info.canvas_height * 4);
    return image;
  }
  image.channels = features.has_alpha ? 4 : 3;
  image.pixels.resize(std::size_t{image.width} * image.height * image.channels);
  const int stride = static_cast<int>(image.width * image.channels);
  const bool ok = features.has_alpha
                      ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(), stride)
                      : WebPDecodeRGBInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(), stride);
  if (!ok) return std::unexpected("The WebP data could not be decoded");
  return image;
}

std::expected<Bytes, std::string> encodePng(const Image& image) {
  SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) throw std::bad_alloc();
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
  static constexpr std::uint8_t kColourType[5] = {0, SPNG_COLOR_TYPE_GRAYSCALE, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
                                                  SPNG_COLOR_TYPE_TRUECOLOR, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA};
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = kColourType[image.channels];
  if (int e = spng_set_ihdr(ctx.get(), &ihdr)) return std::unexpected(spng_strerror(e));
  if (int e = spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                                SPNG_ENCODE_FINALIZE))
    return std::unexpected(spng_strerror(e));
  std::size_t length = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
  if (!buffer) return std::unexpected(spng_strerror(error));
  Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
  std::free(buffer);
  return out;
}

Image expandGrey(const Image& image) {
  if (image.channels > 2) return image;
  Image out;
  out.width = image.width;
  out.height = image.height;
  out.channels = static_cast<std::uint8_t>(image.channels + 2);
  const std::size_t count = std::size_t{image.width} * image.height;
  out.pixels.resize(count * out.channels);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t g = image.pixels[i * image.channels];
    std::uint8_t* p = &out.pixels[i * out.channels];
    p[0] = p[1] = p[2] = g;
    if (image.channels == 2) p[3] = image.pixels[i * 2 + 1];
  }
  return out;
}

std::expected<Bytes, std::string> encodeJpeg(const Image& source) {
  const Image image = withoutAlpha(source);
  std::uint8_t* out = nullptr;
  std::size_t length = 0;
  il_jpeg_error_info error{};
  const il_jpeg_encode_options options{75, 1, 0, 4};
  if (il_jpeg_encode(image.pixels.data(), image.width, image.height, image.channels, &options, &out, &length,
                     &error) != 0) {
    if (error.out_of_memory) throw std::bad_alloc();
    return std::unexpected(std::string(error.text));
  }
  Bytes bytes(out, out + length);
  std::free(out);
  return bytes;
}

constexpr std::uint32_t kWebPMaxSide = 16383;

std::expected<Bytes, std::string> encodeWebPLossless(const Image& source) {
  if (source.width > kWebPMaxSide || source.height > kWebPMaxSide)
    return std::unexpected("The image is " + std::to_string(source.width) + " × " + std::to_string(source.height) +
                           " pixels; WebP allows at most 16383 pixels on each side");
  const Image image = expandGrey(source);
  std::uint8_t* out = nullptr;
  const int stride = static_cast<int>(image.width * image.channels);
  const std::size_t length =
      image.channels == 4 ? WebPEncodeLosslessRGBA(image.pixels.data(), static_cast<int>(image.width),
                                                   static_cast<int>(image.height), stride, &out)
                          : WebPEncodeLosslessRGB(image.pixels.data(), static_cast<int>(image.width),
                                                  static_cast<int>(image.height), stride, &out);
  if (length == 0) {
    WebPFree(out);
    return std::unexpected("The WebP encoder failed");
  }
  Bytes bytes(out, out + length);
  WebPFree(out);
  return bytes;
}

}  // namespace

Image withoutAlpha(const Image& image) {
  if (!image.hasAlpha()) return image;
  Image out;
  out.width = image.width;
  out.height = image.height;
  out.channels = static_cast<std::uint8_t>(image.channels - 1);
  const std::size_t count = std::size_t{image.width} * image.height;
  out.pixels.resize(count * out.channels);
  for (std::size_t i = 0; i < count; ++i)
    std::memcpy(&out.pixels[i * out.channels], &image.pixels[i * image.channels], out.channels);
  return out;
}

std::expected<Image, std::string> decodePngRgba(ByteView png) { return decodePngAs(png, false); }

std::expected<Image, std::string> decodeImage(ByteView bytes) {
  const ImageKind kind = sniffKind(bytes);
  switch (kind) {
    case ImageKind::jpeg: return decodeJpeg(bytes);
    case ImageKind::png: return decodePngAs(bytes, true);
    case ImageKind::webp: return decodeWebP(bytes);
    case ImageKind::gif:
    case ImageKind::tiff: return std::unexpected(notSupported(kind));
    default: return std::unexpected("The image format could not be determined");
  }
}

std::expected<Bytes, std::string> encode_in_format(const Image& image, ImageKind format) {
  switch (format) {
    case ImageKind::png: return encodePng(image);
    case ImageKind::jpeg: return encodeJpeg(image);
    case ImageKind::webp: return encodeWebPLossless(image);
    default: return std::unexpected(notSupported(format));
  }
}

}  // namespace pictavo::imagelib
