#include "platform/x11/image_buffer_pool.h"

#include <limits>

namespace pictavo::x11 {

namespace {

using Lease = memory::BlockPool::Lease;

void handBack(void* info) { delete static_cast<Lease*>(info); }

}  // namespace

ImageBufferPool::ImageBufferPool(Limits limits, Backing backing)
    : blocks_(limits, "image-buffers", std::move(backing)) {}

QImage ImageBufferPool::image(QSize size, QImage::Format format) {
  if (size.isEmpty()) return {};
  if (std::optional<Tagged> pooled = tagged(size, format)) return std::move(pooled->image);
  return QImage(size, format);
}

std::optional<ImageBufferPool::Tagged> ImageBufferPool::tagged(QSize size, QImage::Format format) {
  if (size.isEmpty()) return std::nullopt;
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  const qsizetype stride = (qsizetype(size.width()) * depth + 31) / 32 * 4;
  if (stride > std::numeric_limits<qsizetype>::max() / size.height()) return std::nullopt;
  const auto bytes = static_cast<std::size_t>(stride * size.height());
  Lease block = blocks_.lease(bytes);
  if (!block) return std::nullopt;
  const std::uint32_t tag = block.tag();
  auto* lease = new Lease(std::move(block));
  QImage image(static_cast<uchar*>(lease->data()), size.width(), size.height(), stride, format, &handBack, lease);
  if (image.isNull()) {
    handBack(lease);
    return std::nullopt;
  }
  return Tagged{std::move(image), tag};
}

ImageBufferPool& ImageBufferPool::grabs() {
  // Never destroyed: pictures may be dropped on any thread until the very end.
  static auto* pool = [] {
    Limits limits;
    limits.kept = 2;
    return new ImageBufferPool(limits);
  }();
  return *pool;
}

}  // namespace pictavo::x11
