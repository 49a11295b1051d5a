#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace pictavo::wayland::testing {

// A new connection to the PipeWire daemon listening on `socket`; -1 when refused.
int connectToPipeWire(const std::string& socket);

// A private PipeWire daemon and its session manager (which links streams to their targets) on a private
// session bus, in a runtime folder of their own. Stopped and removed when destroyed.
class PipeWireDaemon {
 public:
  static std::unique_ptr<PipeWireDaemon> start(std::string* error = nullptr);
  ~PipeWireDaemon();
  PipeWireDaemon(const PipeWireDaemon&) = delete;
  PipeWireDaemon& operator=(const PipeWireDaemon&) = delete;

  // A new connection to the daemon, as the portal's OpenPipeWireRemote hands one out; -1 when refused.
  int connect() const;
  // The daemon goes away, as when the user's session ends.
  void kill();

 private:
  PipeWireDaemon() = default;
  std::string runtime_;
  pid_t pipewire_ = -1;
  pid_t sessionManager_ = -1;
  pid_t bus_ = -1;
};

// A video source on the daemon, as a compositor's screen cast is: BGRx (or RGBx) frames of a known pattern, `fps` a
// second, in the daemon's shared memory. Its frames can be made to lie about their size.
class PipeWireTestProducer {
 public:
  enum class Fault {
    none,
    shortChunk,     // the chunk holds half the frame
    narrowStride,   // rows shorter than the width
    offsetPastEnd,  // the frame starts near the end of the memory
  };

  // The byte order of a pixel in memory.
  enum class Order { bgrx, rgbx };

  // Connects over `fd` (owned from here on).
  static std::unique_ptr<PipeWireTestProducer> start(int fd, QSize size, int fps, std::string* error = nullptr,
                                                     Order order = Order::bgrx);
  ~PipeWireTestProducer();
  PipeWireTestProducer(const PipeWireTestProducer&) = delete;
  PipeWireTestProducer& operator=(const PipeWireTestProducer&) = delete;

  // The node's id once the daemon has made it.
  std::optional<std::uint32_t> nodeId(std::chrono::milliseconds wait = std::chrono::seconds(5));
  void setFault(Fault fault);
  // The red channel of every pixel from the next frame on.
  void setRed(int red);
  // Frames show `picture` (of the producer's size) instead of the pattern from the next frame on.
  void setPicture(const QImage& picture);
  int framesSent() const;

  // The pattern: red as set, green the column, blue the row (both modulo 256).
  static QRgb pixel(int x, int y, int red) { return qRgb(red, x & 0xff, y & 0xff); }

 private:
  struct Impl;
  explicit PipeWireTestProducer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> d_;
};

}  // namespace pictavo::wayland::testing
