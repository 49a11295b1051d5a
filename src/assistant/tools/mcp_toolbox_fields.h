#pragma once

#include "assistant/tools/mcp_toolbox.h"

namespace pictavo {

// The answer fields that the save and copy steps amend one after another.
struct MCPToolbox::Fields {
  MCPValue value = MCPValue::object();
};

// Completions of the capture services may come from any thread; the toolbox goes on on the main thread.
void onToolboxMain(std::function<void()> work);

// `seconds` (none when negative) as a delay of the shared timers, and as the deadline that far from now.
std::chrono::milliseconds toolboxDelay(double seconds);
MCPToolbox::Clock::time_point toolboxDeadline(double seconds);

// A capture's id as the answers give it: upper case, without braces.
std::string captureIDText(const QUuid& id);
// The answer to an id that names no capture in history.
std::string missingCaptureMessage(const QUuid& id);

}  // namespace pictavo
