#pragma once

// The argument rules of the recording, video, phone and window tools; branches of MCPToolCall::make.

#include "assistant/server/mcp_tool_call.h"
#include "assistant/server/mcp_tools.h"

namespace pictavo::MCPToolCallBuilders {

using Extra = MCPTools::NameSet;

MCPToolCall::Kind startScreenRecording(const MCPValue& arguments, const Extra& extra);
MCPToolCall::Kind stopScreenRecording(const MCPValue& arguments, const Extra& extra);
MCPToolCall::Kind getRecordingStatus(const MCPValue& arguments, const Extra& extra);
MCPToolCall::Kind getVideoEdit(const MCPValue& arguments, const Extra& extra);
MCPToolCall::Kind setVideoEdit(const MCPValue& arguments, const Extra& extra);
MCPToolCall::Kind exportRecording(const MCPValue& arguments, const Extra& extra);
MCPToolCall::Kind listPhones(const MCPValue& arguments, const Extra& extra);
MCPToolCall::Kind capturePhoneScreenshot(const MCPValue& arguments, const Extra& extra);
MCPToolCall::Kind openWindow(const MCPValue& arguments, const Extra& extra);

}  // namespace pictavo::MCPToolCallBuilders
