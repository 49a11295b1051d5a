#include "foundation/image/heic_decoder.h"

#include "foundation/image/pixel_budget.h"

#include <QColorSpace>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace pictavo::HeicDecoder {

bool recognizes(const QByteArray& head) {
  if (head.size() < 12) return false;
  return heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(std::min<qsizetype>(head.size(), 64))) ==
         heif_filetype_yes_supported;
}

QImage decode(const QByteArray& bytes) {
  if (!recognizes(bytes)) return {};
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  if (!context || heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), std::size_t(bytes.size()),
                                                             nullptr)
                          .code != heif_error_Ok)
    return {};
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return {};
  std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle, heif_image_handle_release);
  // The declared (upright) size, checked before a single pixel is decoded.
  if (!PixelBudget::fits(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())))
    return {};
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
  heif_image* rawImage = nullptr;
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
          .code != heif_error_Ok)
    return {};
  std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!plane || !PixelBudget::fits(width, height)) return {};
  QImage decoded(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (decoded.isNull()) return {};
  const std::size_t rowBytes = std::size_t(width) * (alpha ? 4 : 3);
  for (int y = 0; y < height; ++y) std::memcpy(decoded.scanLine(y), plane + std::size_t(y) * stride, rowBytes);
  if (heif_image_handle_get_color_profile_type(handle.get()) != heif_color_profile_type_not_present) {
    QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(handle.get())), Qt::Uninitialized);
    if (!icc.isEmpty() && heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code == heif_error_Ok)
      decoded.setColorSpace(QColorSpace::fromIccProfile(icc));
  }
  return decoded;
}

}  // namespace pictavo::HeicDecoder
