#pragma once

#include "assistant/server/mcp_capture_interfaces.h"

#include <functional>

namespace pictavo {

// What the live interactive capture needs of the screenshot session and the recorder. The application fills
// it once the screenshot session is part of the build.
struct MCPScreenshotSession {
  std::function<bool()> isCapturing;       // its overlay session is running
  std::function<bool()> hasCountdown;      // a countdown is pending before the overlay opens
  std::function<bool()> isOverlayOpen;
  std::function<void(bool copyToClipboard, double delay)> startArea;
  std::function<void()> cancelCountdown;
  std::function<void()> cancelOverlay;     // as if the user pressed Escape
  std::function<bool()> recordingBusy;     // the recorder is not idle

  bool isComplete() const {
    return isCapturing && hasCountdown && isOverlayOpen && startArea && cancelCountdown && cancelOverlay;
  }
};

// The user-driven area selection over the screenshot session; scrolling captures are not part of this build.
class MCPLiveInteractiveCapture final : public MCPInteractiveCapture {
 public:
  explicit MCPLiveInteractiveCapture(MCPScreenshotSession session, std::function<int()> pendingCaptures = {});

  bool beginAreaCapture(bool copyToClipboard, double delay) override;
  bool isAreaCaptureBusy() const override;
  void cancelAreaCapture() override;
  bool beginScrollingCapture(const MCPDisplay&, const QImage&, const QRectF&) override { return false; }
  bool isScrollingCaptureBusy() const override { return pendingCaptures_() > 0; }
  bool isAutoScrolling() const override { return false; }
  void finishScrollingCapture() override {}

 private:
  MCPScreenshotSession session_;
  std::function<int()> pendingCaptures_;
};

}  // namespace pictavo
