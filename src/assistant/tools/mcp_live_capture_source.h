#pragma once

#include "assistant/server/mcp_capture_interfaces.h"

#include <optional>

namespace pictavo {

// The screens, windows and grabs of the capture engine as the tools see them. Main thread.
class MCPLiveCaptureSource final : public MCPCaptureSource {
 public:
  // Screen capture needs no permission on X11; on Wayland the portal asks, and a capture it refuses fails
  // with the permission answer.
  bool canCaptureScreen() const override { return true; }
  // Posting events is XTest, in an X11 session only.
  bool canPostEvents() const override;
  QPointF pointerLocation() const override;
  std::vector<MCPDisplay> displays() const override;
  std::vector<MCPWindow> windows() const override;
  bool canListWindows() const override;
  void captureDisplay(const MCPDisplay& display, bool showsCursor, DisplayCompletion completion) override;
  void captureWindow(const MCPWindow& window, bool showsCursor, bool shadow, WindowCompletion completion) override;

  // The application class of the active window, or of the frontmost other application's window while one of
  // ours is active; none when there is neither.
  static std::optional<QString> frontmostApp();
};

}  // namespace pictavo
