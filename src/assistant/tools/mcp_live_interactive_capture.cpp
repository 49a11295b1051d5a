#include "assistant/tools/mcp_live_interactive_capture.h"

#include "capture/store/capture_work.h"

namespace pictavo {

MCPLiveInteractiveCapture::MCPLiveInteractiveCapture(MCPScreenshotSession session, std::function<int()> pendingCaptures)
    : session_(std::move(session)),
      pendingCaptures_(pendingCaptures ? std::move(pendingCaptures) : std::function<int()>(CaptureWork::pendingCount)) {}

bool MCPLiveInteractiveCapture::beginAreaCapture(bool copyToClipboard, double delay) {
  if (session_.isCapturing() || session_.hasCountdown()) return false;
  if (session_.recordingBusy && session_.recordingBusy()) return false;
  session_.startArea(copyToClipboard, delay);
  return true;
}

bool MCPLiveInteractiveCapture::isAreaCaptureBusy() const {
  // A finished selection still counts until its capture has been saved.
  return session_.isCapturing() || session_.hasCountdown() || pendingCaptures_() > 0;
}

void MCPLiveInteractiveCapture::cancelAreaCapture() {
  session_.cancelCountdown();
  if (session_.isOverlayOpen()) session_.cancelOverlay();
}

}  // namespace pictavo
