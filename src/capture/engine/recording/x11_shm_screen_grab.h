#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace pictavo {
namespace x11 {
class LeftOutCover;
}

// Grabs of the root window into a ring of MIT-SHM segments, handed on in place: a frame costs the X server's
// copy only, with no allocation and no copy of ours. A picture keeps its segment until its last copy is
// released; with every segment taken there is no grab here. The fourth byte of each pixel is left as the
// server writes it. Used from one thread.
class ShmScreenGrab {
 public:
  // `connection` must outlive the grab; `damage` (0: none) is emptied in the same request flight as each grab
  // that asks for it, so a change after the grab reports again.
  ShmScreenGrab(xcb_connection_t* connection, std::uint32_t damage, int segments);
  ~ShmScreenGrab();
  ShmScreenGrab(const ShmScreenGrab&) = delete;
  ShmScreenGrab& operator=(const ShmScreenGrab&) = delete;

  // False without MIT-SHM, for a screen that is not 32 bits a pixel, or after a grab failed.
  bool usable() const { return usable_; }
  bool hasFreeSegment() const;
  // Windows (clients or frames) that must not show: where they do, what lies beneath them is painted over the
  // picture before the pointer is drawn (`x11::LeftOutCover`, asked in the grab's flight).
  void setLeftOut(const std::vector<std::uint32_t>& windows);
  // `rect` must lie inside the screen; none when the grab failed (usable() then says whether to try again)
  // or a left-out window shows in it and what lies beneath it cannot be had.
  std::optional<QImage> grab(const QRect& rect, bool emptiesDamage, bool drawsPointer);

 private:
  class Ring;

  xcb_connection_t* c_;
  std::uint32_t root_ = 0;
  std::uint32_t damage_ = 0;
  int segments_ = 0;
  bool usable_ = false;
  bool hasXfixes_ = false;
  QImage::Format format_ = QImage::Format_RGB32;
  std::shared_ptr<Ring> ring_;
  std::vector<std::uint32_t> leftOut_;
  std::unique_ptr<x11::LeftOutCover> cover_;
};

}  // namespace pictavo
