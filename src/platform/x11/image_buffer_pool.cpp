#include "platform/x11/image_buffer_pool.h"

#include <limits>

namespace pictavo::x11 {

namespace {

using Lease = memory::BlockPool::Lease;

void handBack(void* info) { delete static_cast<Lease*>(info); }

}  // namespace

ImageBufferPool::ImageBufferPool(Limits limits) : blocks_(limits, "image-buffers") {}

QImage ImageBufferPool::image(QSize size, QImage::Format format) {
  if (size.isEmpty()) return {};
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  const qsizetype stride = (qsizetype(size.width()) * depth + 31) / 32 * 4;
  if (stride > std::numeric_limits<qsizetype>::max() / size.height()) return {};
  const auto bytes = static_cast<std::size_t>(stride * size.height());
  Lease block = blocks_.lease(bytes);
  if (!block) return QImage(size, format);
  auto* lease = new Lease(std::move(block));
  QImage image(static_cast<uchar*>(lease->data()), size.width(), size.height(), stride, format, &handBack, lease);
  if (image.isNull()) {
    handBack(lease);
    return QImage(size, format);
  }
  return image;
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
