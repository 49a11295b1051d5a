#pragma once

#include "platform/memory/block_pool.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pictavo::x11 {

// Screen-sized pictures whose pixels live in a block pool's blocks (see memory::BlockPool). A block goes back
// to the pool only when the last copy of its picture is gone: a picture kept elsewhere is never written by a
// later one. Pictures may outlive the pool. Thread-safe.
class ImageBufferPool {
 public:
  using Limits = memory::BlockPool::Limits;
  using Backing = memory::BlockPool::Backing;

  explicit ImageBufferPool(Limits limits, Backing backing = {});

  // An uninitialised picture of `size` whose pixels live in one of the pool's buffers (an ordinary one when
  // it is small or no buffer can be mapped). Null when `size` is empty or too large.
  QImage image(QSize size, QImage::Format format);

  // An uninitialised picture over one of the pool's blocks, rows `size.width()` pixels apart, and that block's
  // tag; none when it is small or no block can be had.
  struct Tagged {
    QImage image;
    std::uint32_t tag = 0;
  };
  std::optional<Tagged> tagged(QSize size, QImage::Format format);

  std::size_t freeBuffers() const { return blocks_.freeBlocks(); }
  std::size_t buffersInUse() const { return blocks_.blocksInUse(); }

  // The pool of the display server's grabs: one screen's picture and the one before it; never destroyed.
  static ImageBufferPool& grabs();

 private:
  memory::BlockPool blocks_;
};

}  // namespace pictavo::x11
