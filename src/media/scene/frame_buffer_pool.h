#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <memory>

namespace pictavo {

// Frame-sized pictures reused from frame to frame: a picture handed out gives its buffer back when its last copy
// goes, so a run of frames of one size allocates its buffers once instead of having fresh pages cleared for every
// frame. Safe from any thread; pictures may outlive the pool.
class FrameBufferPool {
 public:
  // Buffers kept while no picture uses them, at most.
  explicit FrameBufferPool(std::size_t kept);
  ~FrameBufferPool();
  FrameBufferPool(const FrameBufferPool&) = delete;
  FrameBufferPool& operator=(const FrameBufferPool&) = delete;

  // A premultiplied ARGB32 picture of `size` with rows padded to 64 bytes, its pixels left as they were (a null
  // picture when memory runs out). Kept buffers of another size are let go.
  QImage take(QSize size);

 private:
  struct Shelf;
  std::shared_ptr<Shelf> shelf_;
};

}  // namespace pictavo
