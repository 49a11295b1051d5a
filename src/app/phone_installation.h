#pragma once

#include <functional>

namespace pictavo {

class ShellServices;
struct MCPPhoneServices;

// The phone window joins the tray, Home and the shortcut; its screenshots are delivered like any capture and
// its recordings filed in the history.
void installPhoneCapture(ShellServices& services);
// The quit hand-shake's part: a running phone recording is stopped and filed first.
void finishPhoneForQuit(std::function<void(bool)> reply);
// What the assistant tools reach of phone capture.
MCPPhoneServices phoneAssistantServices();

}  // namespace pictavo
