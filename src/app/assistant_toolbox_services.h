#pragma once

#include "assistant/tools/mcp_toolbox_actions.h"

namespace pictavo {

class ShellServices;

// The assistant toolbox's action table as the running application fills it; empty entries are services
// this build does not have yet.
MCPToolboxActions assistantToolboxActions(ShellServices& services);
// Installs the toolbox behind MCPService; it is made on the first request.
void installAssistantToolbox(ShellServices& services);

}  // namespace pictavo
