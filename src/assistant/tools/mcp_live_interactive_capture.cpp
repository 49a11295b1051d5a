#include "assistant/tools/mcp_live_interactive_capture.h"

#include "capture/store/capture_work.h"

namespace pictavo {

MCPLiveInteractiveCapture::MCPLiveInteractiveCapture(MCPScreenshotSession session, std::function<int()> pendingCaptures,
                                                     MCPScrollingSession scrolling)
    : session_(std::move(session)),
      pendingCaptures_(pendingCaptures ? std::move(pendingCaptures) : std::function<int()>(CaptureWork::pendingCount)),
      scrolling_(std::move(scrolling)) {}

bool MCPLiveInteractiveCapture::beginAreaCapture(bool copyToClipboard, double delay) {
  if (session_.isCapturing() || session_.hasCountdown() || scrollingActive()) return false;
  if (session_.recordingBusy && session_.recordingBusy()) return false;
  session_.startArea(copyToClipboard, delay);
  return true;
}

bool MCPLiveInteractiveCapture::isAreaCaptureBusy() const {
  // A finished selection still counts until its capture has been saved.
  return session_.isCapturing() || session_.hasCountdown() || scrollingActive() || pendingCaptures_() > 0;
}

void MCPLiveInteractiveCapture::cancelAreaCapture() {
  session_.cancelCountdown();
  if (session_.isOverlayOpen()) session_.cancelOverlay();
}

bool MCPLiveInteractiveCapture::beginScrollingCapture(const MCPDisplay& display, const QImage& firstFrame,
                                                      const QRectF& region) {
  if (!scrolling_.isComplete() || scrolling_.isActive() || session_.isCapturing()) return false;
  const QRectF onScreen = region.translated(-display.frame.x(), -display.frame.y());
  if (!scrolling_.start(display.id, firstFrame, onScreen)) return false;
  scrolling_.startAutoScroll();
  return true;
}

bool MCPLiveInteractiveCapture::isScrollingCaptureBusy() const { return scrollingActive() || pendingCaptures_() > 0; }

bool MCPLiveInteractiveCapture::isAutoScrolling() const { return scrolling_.isComplete() && scrolling_.isScrolling(); }

void MCPLiveInteractiveCapture::finishScrollingCapture() {
  if (scrolling_.isComplete()) scrolling_.finish();
}

std::string MCPLiveInteractiveCapture::scrollingProblem() const {
  return scrolling_.problem ? scrolling_.problem().toStdString() : std::string();
}

}  // namespace pictavo
