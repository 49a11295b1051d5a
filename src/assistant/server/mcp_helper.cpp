#include "assistant/server/mcp_helper.h"

#include "assistant/server/app_version.h"
#include "assistant/server/mcp_line_reader.h"
#include "assistant/server/mcp_relay.h"
#include "assistant/server/mcp_session.h"
#include "assistant/server/mcp_socket.h"
#include "assistant/server/mcp_tool_call.h"

#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo::MCPHelper {

namespace {

// Calls waiting for one of the few relays in flight, started in the order they came. Shared with its threads,
// which may still be ending when the helper's state is gone.
class CallQueue : public std::enable_shared_from_this<CallQueue> {
 public:
  void add(std::function<void()> call) {
    std::lock_guard guard(lock_);
    waiting_.push_back(std::move(call));
    if (running_ >= callsInFlight) return;
    ++running_;
    std::thread([self = shared_from_this()] { self->drain(); }).detach();
  }

 private:
  void drain() {
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard guard(lock_);
        if (waiting_.empty()) {
          --running_;
          return;
        }
        call = std::move(waiting_.front());
        waiting_.pop_front();
      }
      call();
    }
  }

  std::mutex lock_;
  std::deque<std::function<void()>> waiting_;
  int running_ = 0;
};

// What the helper's threads share. While a tool call abandoned after the end-of-input wait may still finish
// as the process exits, the state stays alive (and reachable, so it is no leak).
struct HelperState {
  std::mutex outputLock;
  std::shared_ptr<CallQueue> quickCalls = std::make_shared<CallQueue>();
  std::shared_ptr<CallQueue> longCalls = std::make_shared<CallQueue>();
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
      [state, &relay](const std::string& name, const MCPValue& arguments, const std::string& client,
                      MCPSession::Completion completion) {
        // Never on the reading thread, a few at once. A call the relay refuses as written is quick.
        const auto call = MCPToolCall::make(name, arguments, MCPChannel::mcp);
        const bool isLong = call && call->toolTimeLimit() > longCallSeconds;
        (isLong ? state->longCalls : state->quickCalls)->add([&relay, name, arguments, client, completion = std::move(completion)] {
          completion(relay.call(name, arguments, client, MCPChannel::mcp));
        });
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
