#pragma once

#include "assistant/server/mcp_tool_result.h"

#include <set>
#include <string>
#include <vector>

namespace pictavo {

// The tool catalogue that assistants see through "tools/list", and the name sets the argument checks use.
// Every value is built once per process on first use and never changes afterwards.
namespace MCPTools {

using NameSet = std::set<std::string>;

// The twenty tool descriptions, in their fixed order.
const MCPValue& catalog();

const NameSet& listedNames();
const NameSet& commandLineOnlyNames();
const NameSet& targetArgumentNames();
const NameSet& imageOptionNames();
const NameSet& outputOptionNames();

// Shared pieces of the argument schemas.
// {"type", "description"}: one argument's schema, to which ranges, choices and defaults are added.
MCPValue property(const char* type, const char* description);
const MCPValue& targetProperties();
const MCPValue& imageProperties();
const MCPValue& captureIDProperty();
const MCPValue& filePathProperty();
const MCPValue& delayProperty();

// {"type": "object", "properties", "additionalProperties": false, and "required" only when not empty}.
MCPValue objectSchema(const MCPValue& properties, const std::vector<std::string>& required = {});
MCPValue merged(const std::vector<MCPValue>& maps);

// One catalogue entry: the name, title, description, schema and annotations.
MCPValue entry(const std::string& name, const std::string& title, bool readOnly, const std::string& description,
               const MCPValue& inputSchema);

// Entries 1 to 12 (screen, capture and reading tools) and 13 to 20 (recording, video and phone tools).
std::vector<MCPValue> captureAndReadingEntries();
std::vector<MCPValue> recordingVideoAndPhoneEntries();

}  // namespace MCPTools
}  // namespace pictavo
