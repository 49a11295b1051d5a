#include "imagelib/png_path.h"

#include "imagelib/block_pool.h"
#include "imagelib/byte_order.h"
#include "imagelib/image_codec.h"
#include "imagelib/metadata.h"
#include "imagelib/png_chunks.h"
#include "imagelib/png_optimizer.h"
#include "imagelib/resize.h"
#include "imagelib/split_deflate.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>

namespace pictavo::imagelib {
namespace {

const char* liqErrorName(liq_error e) {
  switch (e) {
    case LIQ_QUALITY_TOO_LOW: return "QUALITY_TOO_LOW";
    case LIQ_VALUE_OUT_OF_RANGE: return "VALUE_OUT_OF_RANGE";
    case LIQ_OUT_OF_MEMORY: return "OUT_OF_MEMORY";
    case LIQ_ABORTED: return "ABORTED";
    case LIQ_BITMAP_NOT_AVAILABLE: return "BITMAP_NOT_AVAILABLE";
    case LIQ_BUFFER_TOO_SMALL: return "BUFFER_TOO_SMALL";
    case LIQ_INVALID_POINTER: return "INVALID_POINTER";
    case LIQ_UNSUPPORTED: return "UNSUPPORTED";
    default: return "INTERNAL_ERROR";
  }
}

struct LiqDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// Writes indices as an indexed PNG, packed to 1, 2 or 4 bits when the palette allows it; rows unfiltered.
Bytes writeIndexedPng(const Bytes& indices, std::uint32_t width, std::uint32_t height, const liq_palette& palette) {
  const unsigned n = palette.count;
  const unsigned depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  Bytes header;
  appendBE32(header, width);
  appendBE32(header, height);
  header.insert(header.end(), {static_cast<std::uint8_t>(depth), 3, 0, 0, 0});
  Bytes colours, alphas;
  unsigned lastTranslucent = 0;
  for (unsigned i = 0; i < n; ++i) {
    const liq_color& c = palette.entries[i];
    colours.insert(colours.end(), {c.r, c.g, c.b});
    alphas.push_back(c.a);
    if (c.a != 255) lastTranslucent = i + 1;
  }
  alphas.resize(lastTranslucent);

  const std::size_t rowBytes = (std::size_t{width} * depth + 7) / 8;
  Bytes rows((rowBytes + 1) * height, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = rows.data() + y * (rowBytes + 1) + 1;  // after the row's filter byte, 0: none
    const std::uint8_t* from = indices.data() + std::size_t{y} * width;
    if (depth == 8) {
      std::copy_n(from, width, row);
      continue;
    }
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t bit = std::size_t{x} * depth;
      row[bit / 8] |= static_cast<std::uint8_t>(from[x] << (8 - depth - bit % 8));
    }
  }

  std::vector<PngChunk> chunks;
  chunks.push_back(makePngChunk("IHDR", std::move(header)));
  chunks.push_back(makePngChunk("PLTE", std::move(colours)));
  if (!alphas.empty()) chunks.push_back(makePngChunk("tRNS", std::move(alphas)));
  // Rows unfiltered: filters only add bytes to palette indices, and another palette order maps each byte to
  // another one by one, which no deflate stream sees without filters.
  chunks.push_back(makePngChunk("IDAT", deflateInPieces(rows)));
  chunks.push_back(makePngChunk("IEND", {}));
  return serializePngChunks(chunks);
}

}  // namespace

LibResult<Bytes> attach_png_metadata(Bytes png, std::optional<Bytes> icc, std::optional<Bytes> exif) {
  auto chunks = parsePngChunks(png);
  if (!chunks) return failure(20210, chunks.error());
  if (icc) setPngIccProfile(*chunks, *icc);
  if (exif) setPngExif(*chunks, *exif);
  return serializePngChunks(*chunks);
}

namespace {

// The quantiser's picture-sized buffers come from a pool of their own (see BlockPool).
void* quantiserAllocate(std::size_t bytes) { return BlockPool::work().allocate(bytes); }
void quantiserFree(void* block) { BlockPool::work().deallocate(block); }

}  // namespace

LibResult<Bytes> quantize_png(ByteView input, std::uint32_t quality, bool keepMetadata) {
  std::optional<Bytes> icc, exif;
  if (keepMetadata) {
    if (auto chunks = parsePngChunks(input)) {
      icc = pngIccProfile(*chunks);
      exif = pngExif(*chunks);
    }
  }
  auto image = decodePngRgba(input);
  if (!image) return failure(20204, image.error());

  std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create_with_allocator(quantiserAllocate, quantiserFree));
  if (!attr) throw std::bad_alloc();
  if (liq_error e = liq_set_quality(attr.get(), 0, static_cast<int>(quality & 0xFF)); e != LIQ_OK)
    return failure(20205, liqErrorName(e));
  std::unique_ptr<liq_image, LiqDeleter> liqImage(liq_image_create_rgba(
      attr.get(), image->pixels.data(), static_cast<int>(image->width), static_cast<int>(image->height), 0));
  if (!liqImage) return failure(20206, liqErrorName(LIQ_INVALID_POINTER));
  liq_result* rawResult = nullptr;
  if (liq_error e = liq_image_quantize(liqImage.get(), attr.get(), &rawResult); e != LIQ_OK)
    return failure(20207, liqErrorName(e));
  std::unique_ptr<liq_result, LiqDeleter> result(rawResult);
  // The library's default is full error diffusion, but a result starts undithered: without this, smooth
  // areas come out as bands.
  if (liq_error e = liq_set_dithering_level(result.get(), 1.0f); e != LIQ_OK) return failure(20208, liqErrorName(e));
  // Asked for before the remap, as pngquant does: a palette once handed out stays as it is, where the remap would
  // move its entries towards the undithered pixels' averages and pull smooth ramps into steps again.
  [[maybe_unused]] const liq_palette* handedOut = liq_get_palette(result.get());
  Bytes indices(std::size_t{image->width} * image->height);
  if (liq_error e = liq_write_remapped_image(result.get(), liqImage.get(), indices.data(), indices.size());
      e != LIQ_OK)
    return failure(20208, liqErrorName(e));
  liq_palette palette = *liq_get_palette(result.get());
  for (unsigned i = 0; i < palette.count; ++i)
    if (palette.entries[i].a == 0) palette.entries[i] = {0, 0, 0, 0};

  Bytes png = writeIndexedPng(indices, image->width, image->height, palette);
  if (icc || exif) return attach_png_metadata(std::move(png), std::move(icc), std::move(exif));
  return png;
}

LibResult<Bytes> optimize_png_lossless(ByteView input, const Parameters& parameters) {
  PngOptimizerOptions options;
  if (parameters.pngLossless == 1 && parameters.pngExhaustiveDeflate != 0) {
    options.preset = 2;
    options.exhaustive = true;
    options.exhaustiveIterations = input.size() < 2'000'001 ? 15 : 5;
  } else {
    options.preset = std::min<int>(parameters.pngPreset, 6);
  }
  options.stripSafe = parameters.keepMetadata == 0;
  auto out = optimizePng(input, options);
  if (!out) return failure(20210, out.error());
  return std::move(*out);
}

LibResult<Bytes> compress_png(ByteView input, const Parameters& parameters,
                              std::optional<std::uint16_t> sourceOrientation) {
  auto orientation = orientation_only_exif(input, parameters, sourceOrientation);
  Bytes resized;
  ByteView source = input;
  if (parameters.resizing()) {
    auto r = resize_image(input, parameters.targetWidth, parameters.targetHeight, ImageKind::png,
                          parameters.keepMetadata != 0 || parameters.keepOrientation != 0);
    if (!r) return r;
    resized = std::move(*r);
    source = resized;
  }
  auto result = parameters.pngLossless != 0 ? optimize_png_lossless(source, parameters)
                                            : quantize_png(source, parameters.pngQuality, parameters.keepMetadata != 0);
  if (!result) return result;
  if (orientation) return attach_png_metadata(std::move(*result), std::nullopt, std::move(orientation));
  return result;
}

}  // namespace pictavo::imagelib
