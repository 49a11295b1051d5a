#pragma once

#include "assistant/tools/mcp_toolbox.h"

namespace pictavo {

// The answer fields that the save and copy steps amend one after another.
struct MCPToolbox::Fields {
  MCPValue value = MCPValue::object();
};

// Completions of the capture services may come from any thread; the toolbox goes on on the main thread.
void onToolboxMain(std::function<void()> work);

}  // namespace pictavo
