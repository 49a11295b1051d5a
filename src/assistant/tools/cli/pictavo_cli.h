#pragma once

#include <string>
#include <vector>

namespace pictavo {

class MCPRelay;

// The `pictavo` command, the role ProcessMode::choose gives "--cli" and an executable started as "pictavo": one
// command line, at most one tool call relayed to the running application, its answer printed, and an exit
// status (0 ok, 1 error, 2 usage, 3 permission, 4 turned off, 5 not reachable).
namespace PictavoCLI {

inline constexpr const char* clientName = "Pictavo command line";

MCPRelay makeRelay();
std::string currentDirectory();
// Parses, relays, writes standard output then standard error (each whole), returns the status. SIGPIPE is
// ignored from here on, so a reader that went away only ends the writes.
int run(const std::vector<std::string>& commandArguments, const MCPRelay& relay, const std::string& currentDirectory);
// The process role: run with the socket's relay and the current directory.
int main(const std::vector<std::string>& commandArguments);

}  // namespace PictavoCLI
}  // namespace pictavo
