// `pictavo version`: answered here, without the application.
#include "assistant/server/mcp_helper.h"
#include "assistant/tools/cli/cli_commands.h"

namespace pictavo::PictavoCLI {

Parsing parseVersion(const std::string& command, const Words& words) {
  std::expected<Scanned, UsageError> scanned = scan(words, {"json"}, {}, command);
  if (!scanned) return std::unexpected(scanned.error());
  if (scanned->help) return helpAnswer(command);
  // "--version" too names "version" here.
  if (auto extra = rejectExtraArguments(scanned->positionals, "version"); !extra) return std::unexpected(extra.error());
  const std::string version = MCPHelper::appVersion();
  if (scanned->flags.contains("json")) return Parsed::local(MCPJSON::string({{"version", version}}) + "\n", "", 0);
  return Parsed::local("Pictavo " + version + "\n", "", 0);
}

}  // namespace pictavo::PictavoCLI
