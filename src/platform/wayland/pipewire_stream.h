#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace pictavo::wayland {

// The video of one PipeWire node, read on a PipeWire thread loop of its own: 32-bit RGB in shared memory
// (BGRx, BGRA, RGBx, RGBA), never DMA-BUF. Every buffer is checked against the agreed size before its pixels
// are read; a buffer that does not hold a whole frame is dropped.
class PipeWireStream {
 public:
  struct Callbacks {
    // Each checked frame, on the stream's thread. The picture wraps the buffer and is valid during the call
    // only: copy what is kept. Format_RGB32 or Format_ARGB32 for BGRx/BGRA, RGBX8888 or RGBA8888 otherwise.
    std::function<void(const QImage& frame)> frame;
    // At most once, on the stream's thread: the stream failed, its node went away or the remote closed.
    std::function<void(const QString& reason)> lost;
  };

  // Connects to the remote on `fd` (a PipeWire socket the portal opened; owned from here on) and reads node
  // `nodeId`. None, with `error` set, when PipeWire refuses at once; a later failure reports `lost`.
  static std::unique_ptr<PipeWireStream> open(int fd, std::uint32_t nodeId, Callbacks callbacks,
                                              QString* error = nullptr);
  // No callback runs once this returns. Never destroy the stream from inside one of its callbacks.
  ~PipeWireStream();
  PipeWireStream(const PipeWireStream&) = delete;
  PipeWireStream& operator=(const PipeWireStream&) = delete;

  // The agreed frame size; empty until the format is agreed.
  QSize size() const;
  // Buffers dropped because they did not hold the frame they claimed.
  std::uint64_t droppedBuffers() const;

 private:
  struct Impl;
  explicit PipeWireStream(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> d_;
};

}  // namespace pictavo::wayland
