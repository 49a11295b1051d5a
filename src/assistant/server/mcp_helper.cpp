#include "assistant/server/mcp_helper.h"

#include "assistant/server/app_version.h"
#include "assistant/server/mcp_line_reader.h"
#include "assistant/server/mcp_relay.h"
#include "assistant/server/mcp_session.h"
#include "assistant/server/mcp_socket.h"

#include <csignal>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo::MCPHelper {

namespace {

// What the helper's threads share. While a tool call abandoned after the end-of-input wait may still finish
// as the process exits, the state stays alive (and reachable, so it is no leak).
struct HelperState {
  std::mutex outputLock;
  std::unique_ptr<MCPSession> session;
};

std::mutex abandonedLock;
std::vector<std::unique_ptr<HelperState>>* abandonedStates = new std::vector<std::unique_ptr<HelperState>>;

}  // namespace

std::string appVersion() {
  const std::string version = pictavoVersion;
  return version.empty() ? "0" : version;
}

int run(int input, int output, const MCPRelay& relay, double drainSeconds) {
  auto owned = std::make_unique<HelperState>();
  HelperState* state = owned.get();
  state->session = std::make_unique<MCPSession>(
      appVersion(),
      [state, output](const std::string& message) {
        std::lock_guard guard(state->outputLock);
        (void)MCPSocket::writeAll(output, message + '\n');
      },
      [&relay](const std::string& name, const MCPValue& arguments, const std::string& client,
               MCPSession::Completion completion) {
        // One thread per call: calls run concurrently with each other, never on the reading thread.
        std::thread([&relay, name, arguments, client, completion = std::move(completion)] {
          completion(relay.call(name, arguments, client, MCPChannel::mcp));
        }).detach();
      });

  MCPLineReader reader(input, std::int64_t(MCPSession::maxMessageBytes));
  while (const std::optional<MCPLineReader::Line> line = reader.readLine()) {
    if (const auto* message = std::get_if<MCPLineReader::Message>(&*line))
      state->session->handle(message->bytes);
    else
      state->session->handleOversize();
  }
  if (!state->session->finish(drainSeconds)) {
    std::lock_guard guard(abandonedLock);
    abandonedStates->push_back(std::move(owned));
  }
  return 0;
}

int run() {
  std::signal(SIGPIPE, SIG_IGN);
  // Never freed, like the helper's state: abandoned calls may still use it while the process exits.
  static const MCPRelay& relay = *new MCPRelay(MCPSocket::path());
  return run(0, 1, relay);
}

}  // namespace pictavo::MCPHelper
