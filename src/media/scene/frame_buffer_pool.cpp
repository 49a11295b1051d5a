#include "media/scene/frame_buffer_pool.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace pictavo {

namespace {

qsizetype paddedStride(int width) { return (qsizetype(width) * 4 + 63) / 64 * 64; }

}  // namespace

struct FrameBufferPool::Shelf {
  struct Freer {
    void operator()(uchar* bits) const { std::free(bits); }
  };
  using Buffer = std::unique_ptr<uchar, Freer>;
  // What a picture's clean-up needs: its buffer and the shelf it goes back to.
  struct Lease {
    std::shared_ptr<Shelf> shelf;
    uchar* bits;
    QSize size;
  };

  std::mutex lock;
  QSize size;
  std::size_t kept = 0;
  bool open = true;
  std::vector<Buffer> idle;

  void giveBack(Buffer buffer, QSize of) {
    std::lock_guard guard(lock);
    if (open && of == size && idle.size() < kept) idle.push_back(std::move(buffer));
  }
};

FrameBufferPool::FrameBufferPool(std::size_t kept) : shelf_(std::make_shared<Shelf>()) { shelf_->kept = kept; }

FrameBufferPool::~FrameBufferPool() {
  std::lock_guard guard(shelf_->lock);
  shelf_->open = false;
  shelf_->idle.clear();
}

QImage FrameBufferPool::take(QSize size) {
  if (size.isEmpty()) return {};
  const qsizetype stride = paddedStride(size.width());
  Shelf::Buffer buffer;
  {
    std::lock_guard guard(shelf_->lock);
    if (shelf_->size != size) {
      shelf_->idle.clear();
      shelf_->size = size;
    }
    if (!shelf_->idle.empty()) {
      buffer = std::move(shelf_->idle.back());
      shelf_->idle.pop_back();
    }
  }
  if (!buffer) buffer.reset(static_cast<uchar*>(std::aligned_alloc(64, std::size_t(stride) * size.height())));
  if (!buffer) return {};
  uchar* bits = buffer.get();
  auto* lease = new Shelf::Lease{shelf_, buffer.release(), size};
  return QImage(
      bits, size.width(), size.height(), stride, QImage::Format_ARGB32_Premultiplied,
      [](void* info) {
        std::unique_ptr<Shelf::Lease> lease(static_cast<Shelf::Lease*>(info));
        lease->shelf->giveBack(Shelf::Buffer(lease->bits), lease->size);
      },
      lease);
}

}  // namespace pictavo
