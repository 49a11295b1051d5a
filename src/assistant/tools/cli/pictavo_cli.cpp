#include "assistant/tools/cli/pictavo_cli.h"

#include "assistant/server/mcp_relay.h"
#include "assistant/server/mcp_socket.h"
#include "assistant/tools/cli/cli_command_table.h"
#include "assistant/tools/cli/cli_render.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace pictavo::PictavoCLI {

MCPRelay makeRelay() { return MCPRelay(MCPSocket::path()); }

std::string currentDirectory() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::current_path(error);
  if (!error) return path.string();
  // The folder was removed or its path is too long: the shell's idea of it, else none, so that relative names
  // stay relative and the tool refuses them rather than writing somewhere else.
  const char* shell = std::getenv("PWD");
  return shell && shell[0] == '/' ? std::string(shell) : std::string();
}

int run(const std::vector<std::string>& commandArguments, const MCPRelay& relay, const std::string& directory) {
  std::signal(SIGPIPE, SIG_IGN);
  const Parsed parsed = parse(commandArguments, directory);
  Rendered output;
  if (const Rendered* local = parsed.localAnswer()) {
    output = *local;
  } else {
    const Invocation& invocation = *parsed.invocation();
    const MCPToolResult result = relay.call(invocation.tool, invocation.arguments, clientName, MCPChannel::cli);
    output = render(result, invocation.tool, invocation.json);
  }
  // A failed write (a closed pipe) changes nothing: the status is the command's.
  if (!output.stdout_.empty()) (void)MCPSocket::writeAll(STDOUT_FILENO, output.stdout_);
  if (!output.stderr_.empty()) (void)MCPSocket::writeAll(STDERR_FILENO, output.stderr_);
  return output.status;
}

int main(const std::vector<std::string>& commandArguments) {
  const MCPRelay relay = makeRelay();
  return run(commandArguments, relay, currentDirectory());
}

}  // namespace pictavo::PictavoCLI
