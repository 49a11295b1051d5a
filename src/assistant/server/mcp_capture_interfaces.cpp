#include "assistant/server/mcp_capture_interfaces.h"

namespace pictavo::MCPCaptureMessages {

std::string displayGone(std::uint32_t displayID) {
  return "Display " + std::to_string(displayID) + " is no longer connected. Call list_displays.";
}

std::string ownWindowsInShot() {
  return "The screen couldn't be captured without Pictavo's own windows in it. Try again in a moment.";
}

std::string screenNotCaptured() { return "The screen couldn't be captured. Try again."; }

std::string windowNotCaptured(std::uint32_t windowID) {
  return "Window " + std::to_string(windowID) +
         " couldn't be captured; it may have closed, been minimized or moved to another workspace. Call list_windows.";
}

}  // namespace pictavo::MCPCaptureMessages
