#pragma once

#include "capture/engine/capture_exclusion.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWindow>

#include <cstdint>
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

  // A hidden window's colours at a grid of points where it stood (Qt's logical coordinates), taken as it
  // was hidden.
  struct Sample {
    QPoint place;
    QRgb colour = 0;
  };
  using Look = std::vector<Sample>;

  // Puts back at once one of ours that the application shows now although a capture took it off the screen (the
  // overlay with the picture that capture took); true when it had. Qt may still count such a window shown. While
  // a Hold lives the window stands in front of what it holds back: another capture that takes it off puts it
  // back once done, then runs `whenBack` (the overlay takes the keyboard again, which X let go at the unmap).
  static bool showNow(QWindow* window, std::function<void()> whenBack = {});

  // Where our windows stood as far as captures go, for unsettledSince.
  static std::uint64_t mark();
  // Whether a capture has our windows aside now, or ours were taken off or put back since `mark`: a picture that
  // leaves them out by their listing may have been taken while one was on its way (a window manager's frame still
  // shows a window whose client it has lost).
  static bool unsettledSince(std::uint64_t mark);

  bool empty() const { return windows_.empty(); }
  const std::vector<Look>& looks() const { return looks_; }
  // Whether `picture`, of the screen area `area` (Qt's logical coordinates), still shows one of the windows
  // `looks` describe: sway draws a window it has let go of until the layout of the rest is drawn, and a busy
  // compositing manager some frames after. Where other programs' windows stand above every other (`above`: an
  // override-redirect window, one kept above) the picture shows them, not ours: those points are not looked at.
  static bool showIn(const std::vector<Look>& looks, const QImage& picture, const QRectF& area,
                     const std::vector<QRect>& above = {});
  // The look of a window shown as `shown` over `geometry`.
  static Look lookOf(const QImage& shown, const QRect& geometry);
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
  std::vector<Look> looks_;
};

}  // namespace pictavo
