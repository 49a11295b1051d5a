#pragma once

#include "foundation/actions/capture_mode.h"

#include <functional>
#include <set>

namespace pictavo {

struct MCPScrollingSession;

// The scrolling capture joins the screenshot session's Scrolling mode: frames from the screen capture
// service, wheel clicks posted with XTest and the user's own wheel read from the session's raw input.
void installScrollingCapture();
// Where a mode of the screenshot session cannot work on this display server, says why and is true: before
// any selection, so no one draws an area for nothing.
bool explainUnavailableMode(CaptureMode mode);
// The capture actions of those modes, which the shell does not offer there (tray, Home, desktop bindings).
std::set<AppAction> unavailableActions();
// What the assistant tools reach of it.
MCPScrollingSession scrollingAssistantSession();
// The quit hand-shake's part: a running capture is delivered, and the answer waits until it is filed.
void finishScrollingForQuit(std::function<void(bool)> reply);

}  // namespace pictavo
