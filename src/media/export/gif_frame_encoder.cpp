#include "media/export/gif_frame_encoder.h"

#include "foundation/l10n/l10n.h"

#include <gif_lib.h>
#include <libimagequant.h>
#include <omp.h>

#include <memory>
#include <vector>

namespace pictavo::VideoExport {
namespace {

int appendGIFBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<GIFAssembler::Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// A functor rather than the destroy functions' own types, whose attributes a template argument drops.
struct LiqDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

struct QuantizedFrame {
  std::vector<unsigned char> indices;
  std::vector<GifColorType> colors;  // a power of two entries, at least 2
};

std::optional<QuantizedFrame> quantize(const QImage& rgbx) {
  // The encoders are as many as the cores allow: libimagequant's own OpenMP team on top of each only adds
  // threads that wait on each other (the same bytes come out of one thread, sooner).
  omp_set_num_threads(1);
  const int width = rgbx.width(), height = rgbx.height();
  std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
  if (!attr) return std::nullopt;
  // The library's default (4) refines its palette longer than a frame shown for a 30th of a second shows: at 6 a
  // frame takes two thirds of the time, as close to its picture once dithered.
  liq_set_speed(attr.get(), 6);
  std::vector<void*> rows(std::size_t(height), nullptr);
  for (int y = 0; y < height; ++y) rows[std::size_t(y)] = const_cast<uchar*>(rgbx.constScanLine(y));
  std::unique_ptr<liq_image, LiqDeleter> image(liq_image_create_rgba_rows(attr.get(), rows.data(), width, height, 0));
  if (!image) return std::nullopt;
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw) return std::nullopt;
  std::unique_ptr<liq_result, LiqDeleter> result(raw);
  liq_set_dithering_level(result.get(), 1.0f);
  QuantizedFrame frame;
  frame.indices.resize(std::size_t(width) * std::size_t(height));
  if (liq_write_remapped_image(result.get(), image.get(), frame.indices.data(), frame.indices.size()) != LIQ_OK)
    return std::nullopt;
  const liq_palette* palette = liq_get_palette(result.get());
  if (!palette) return std::nullopt;
  std::size_t entries = 2;
  while (entries < palette->count) entries *= 2;
  frame.colors.assign(entries, GifColorType{0, 0, 0});
  for (unsigned i = 0; i < palette->count; ++i)
    frame.colors[i] = GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
  return frame;
}

}  // namespace

VideoExportError gifWriteFailure() {
  return VideoExportError::failed(L10n::localized(QStringLiteral("The GIF couldn't be written.")));
}

std::expected<GIFAssembler::Frame, VideoExportError> encodeGIFFrame(const QImage& image) {
  if (image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF) return std::unexpected(gifWriteFailure());
  // GIF frames are opaque: alpha is dropped before quantising, so no palette entry goes to transparency.
  const QImage rgbx = image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_RGBX8888);
  auto quantized = quantize(rgbx);
  if (!quantized) return std::unexpected(gifWriteFailure());

  GIFAssembler::Frame frame;
  frame.width = image.width();
  frame.height = image.height();
  int error = 0;
  GifFileType* gif = EGifOpen(&frame.gif, appendGIFBytes, &error);
  if (!gif) return std::unexpected(gifWriteFailure());
  ColorMapObject* map = GifMakeMapObject(int(quantized->colors.size()), quantized->colors.data());
  bool ok = map && EGifPutScreenDesc(gif, frame.width, frame.height, 8, 0, nullptr) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, map) == GIF_OK;
  for (int y = 0; ok && y < frame.height; ++y)
    ok = EGifPutLine(gif, quantized->indices.data() + std::size_t(y) * std::size_t(frame.width), frame.width) ==
         GIF_OK;
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  if (!ok) return std::unexpected(gifWriteFailure());
  return frame;
}

}  // namespace pictavo::VideoExport
