#pragma once

#include "capture/engine/capture_exclusion.h"

#include <QPointer>
#include <QRectF>
#include <QWindow>

#include <functional>
#include <vector>

namespace pictavo {

// The application's windows over a screen, taken off it while a desktop that cannot leave them out takes the
// screen's picture, and put back afterwards. Pins and the status item stay. Main thread only.
class OwnWindowsAside {
 public:
  OwnWindowsAside() = default;
  OwnWindowsAside(OwnWindowsAside&& other) noexcept;
  OwnWindowsAside& operator=(OwnWindowsAside&&) = delete;
  OwnWindowsAside(const OwnWindowsAside&) = delete;
  OwnWindowsAside& operator=(const OwnWindowsAside&) = delete;
  // One never restored puts its windows back as restore() does.
  ~OwnWindowsAside();

  // Hides our shown windows over `rect` (model points), pins and the status item excepted.
  static OwnWindowsAside over(const CaptureExclusion::Pins& pins, const QRectF& rect);

  bool empty() const { return windows_.empty(); }
  // The X window ids of the windows taken off.
  std::vector<std::uint32_t> ids() const;
  // Runs `then` on the main queue once the hidden windows have left the screen and the compositor has had a
  // frame to draw the screen without them; at once when nothing was hidden.
  void whenGone(std::function<void()> then) const;
  // Shows again the windows that are still hidden and still exist; while a Hold lives, or another capture still has
  // our windows aside, only once the last of them is done. Once.
  void restore();

  // Kept while an overlay stands over the screens: a window shown again comes back above it in X's stacking
  // (sway draws the override-redirect overlay on top, but XWayland hands the pointer and the keys to the
  // window above it), so windows set aside stay off until the overlay is gone.
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  };

 private:
  std::vector<QPointer<QWindow>> windows_;
  bool open_ = false;  // counted among the captures that have our windows aside
};

}  // namespace pictavo
