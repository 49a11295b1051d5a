#pragma once

#include <QImage>
#include <QSize>

#include <chrono>
#include <cstddef>
#include <memory>

namespace pictavo::x11 {

// Pixel buffers for screen-sized pictures, mapped once and reused. Freed through the C library, such buffers
// stay in the arena of whichever thread made them, and many threads make them; reused here, their pages stay
// warm for the next grab, and a few kept ones are all that is held. A buffer goes back to the pool only when the
// last copy of its picture is gone: a picture kept elsewhere is never written by a later one. Thread-safe.
class ImageBufferPool {
 public:
  struct Limits {
    std::size_t kept = 2;                   // free buffers held for the next pictures
    std::chrono::milliseconds idle{20000};  // a free buffer unused this long is given back to the system
    std::size_t smallest = 1 << 20;         // smaller pictures come from the C library as usual
  };

  explicit ImageBufferPool(Limits limits);
  ~ImageBufferPool();
  ImageBufferPool(const ImageBufferPool&) = delete;
  ImageBufferPool& operator=(const ImageBufferPool&) = delete;

  // An uninitialised picture of `size` whose pixels live in one of the pool's buffers (an ordinary one when
  // it is small or no buffer can be mapped). Null when `size` is empty or too large.
  QImage image(QSize size, QImage::Format format);

  std::size_t freeBuffers() const;
  std::size_t buffersInUse() const;

  // The pool of the display server's grabs: one screen's picture and the one before it.
  static ImageBufferPool& grabs();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pictavo::x11
