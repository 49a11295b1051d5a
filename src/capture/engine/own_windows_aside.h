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
  // Hides our shown windows over `rect` (model points), pins and the status item excepted.
  static OwnWindowsAside over(const CaptureExclusion::Pins& pins, const QRectF& rect);

  bool empty() const { return windows_.empty(); }
  // Runs `then` on the main queue once the hidden windows have left the screen and the compositor has had a
  // frame to draw the screen without them; at once when nothing was hidden.
  void whenGone(std::function<void()> then) const;
  // Shows again the windows that are still hidden and still exist.
  void restore();

 private:
  std::vector<QPointer<QWindow>> windows_;
};

}  // namespace pictavo
