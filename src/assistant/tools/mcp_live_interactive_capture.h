#pragma once

#include "assistant/server/mcp_capture_interfaces.h"

#include <cstdint>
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

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("isCapturing", isCapturing);
    visit("hasCountdown", hasCountdown);
    visit("isOverlayOpen", isOverlayOpen);
    visit("startArea", startArea);
    visit("cancelCountdown", cancelCountdown);
    visit("cancelOverlay", cancelOverlay);
    visit("recordingBusy", recordingBusy);
  }
};

// What the live interactive capture needs of the scrolling capture. The application fills it once the
// scrolling capture is part of the build; until then scrolling_capture says it isn't available.
struct MCPScrollingSession {
  std::function<bool()> isActive;     // a stitched result exists and its screen is still attached
  std::function<bool()> isScrolling;  // scrolling by itself, or waiting to finish its last frames
  // Starts a capture of `region` (the screen's own bottom-left points) on the screen with that id, the first
  // frame beginning the stitch; false when no screen has the id.
  std::function<bool(std::uint32_t screen, const QImage& firstFrame, const QRectF& region)> start;
  std::function<void()> startAutoScroll;
  std::function<void()> finish;  // stitches what it has and files it
  std::function<QString()> problem;  // the panel's warning while the capture has a problem, else empty

  bool isComplete() const { return isActive && isScrolling && start && startAutoScroll && finish; }

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("isActive", isActive);
    visit("isScrolling", isScrolling);
    visit("start", start);
    visit("startAutoScroll", startAutoScroll);
    visit("finish", finish);
    visit("problem", problem);
  }
};

// The user-driven area selection over the screenshot session, and the scrolling capture when the build has one.
class MCPLiveInteractiveCapture final : public MCPInteractiveCapture {
 public:
  explicit MCPLiveInteractiveCapture(MCPScreenshotSession session, std::function<int()> pendingCaptures = {},
                                     MCPScrollingSession scrolling = {});

  bool beginAreaCapture(bool copyToClipboard, double delay) override;
  bool isAreaCaptureBusy() const override;
  void cancelAreaCapture() override;
  bool beginScrollingCapture(const MCPDisplay& display, const QImage& firstFrame, const QRectF& region) override;
  bool isScrollingCaptureBusy() const override;
  bool isAutoScrolling() const override;
  void finishScrollingCapture() override;
  std::string scrollingProblem() const override;

 private:
  bool scrollingActive() const { return scrolling_.isComplete() && scrolling_.isActive(); }

  MCPScreenshotSession session_;
  std::function<int()> pendingCaptures_;
  MCPScrollingSession scrolling_;
};

}  // namespace pictavo
