#include "assistant/server/mcp_helper.h"

#include "assistant/server/mcp_listener.h"
#include "assistant/server/mcp_relay.h"
#include "assistant/server/mcp_session.h"
#include "assistant/server/mcp_socket.h"
#include "platform/paths/app_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

namespace pictavo {
namespace {

// Runs the helper over two pipes: `script` goes in, then input closes; the output lines come back.
std::vector<std::string> helperOutput(const std::string& script, const MCPRelay& relay) {
  int input[2];
  int output[2];
  EXPECT_EQ(::pipe(input), 0);
  EXPECT_EQ(::pipe(output), 0);
  auto status = std::async(std::launch::async, [&] { return MCPHelper::run(input[0], output[1], relay, 10.0); });
  std::thread writer([&] {
    MCPSocket::writeAll(input[1], script);
    ::close(input[1]);
  });
  std::string text;
  std::thread reader([&] {
    char buffer[65536];
    ssize_t count;
    while ((count = ::read(output[0], buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(count));
  });
  writer.join();
  EXPECT_EQ(status.get(), 0);
  ::close(output[1]);
  reader.join();
  ::close(input[0]);
  ::close(output[0]);

  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every reply ends in a line feed";
  return lines;
}

TEST(MCPHelperTest, SpeaksTheProtocolOverPipesAndRelaysToolCalls) {
  const auto folder = AppPaths::runtimeFolder() / "helper";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "mcp.sock").string();
  auto listener = MCPListener::make(path, [](const std::string& request, MCPListener::Reply reply) {
    const MCPValue parsed = *MCPJSON::parse(request);
    reply(MCPJSON::data(
        MCPToolResult::text("ran " + parsed["tool"].get<std::string>() + " for " + parsed["client"].get<std::string>())
            .relayObject()));
  });
  ASSERT_TRUE(listener->start());
  MCPRelay relay(path);
  relay.isEnabled = [] { return true; };
  relay.launchApp = [] { return -1; };

  const std::string script =
      std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","clientInfo":{"name":"Bot"}}})") +
      "\n" + R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n" +
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_windows","arguments":{"app":"x"}}})" + "\n" +
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_windows","arguments":{"apps":"x"}}})" + "\n" +
      std::string(MCPSession::maxMessageBytes + 1, ' ') + "\n" + R"({"jsonrpc":"2.0","id":4,"method":"nope"})" + "\n" +
      R"({"jsonrpc":"2.0","id":5,"method":"ping"})";  // the last line has no line end

  std::vector<std::string> lines = helperOutput(script, relay);
  listener->stop();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find(R"("protocolVersion":"2025-03-26")"), std::string::npos);
  // Protocol answers leave in order; tool-call answers whenever their call ends.
  const std::vector<std::string> inOrder = {
      R"x({"error":{"code":-32600,"message":"Message too large (the limit is 4194304 bytes)"},"id":null,"jsonrpc":"2.0"})x",
      R"({"error":{"code":-32601,"message":"Method not found: nope"},"id":4,"jsonrpc":"2.0"})",
      R"({"id":5,"jsonrpc":"2.0","result":{}})"};
  std::vector<std::string> protocol;
  std::vector<std::string> calls;
  for (std::size_t i = 1; i < lines.size(); ++i)
    (lines[i].find("\"result\":{\"content\"") != std::string::npos ? calls : protocol).push_back(lines[i]);
  EXPECT_EQ(protocol, inOrder);
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{
                       R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"ran list_windows for Bot","type":"text"}],"isError":false}})",
                       R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown argument \"apps\". Allowed: app.","type":"text"}],"isError":true}})"}));
}

// A burst far past what the application admits at once: the helper keeps a few calls open and the rest wait,
// so no call meets the listener's refusal. The application holds each batch until it is complete, so the
// calls in flight really are that many at once.
TEST(MCPHelperTest, ABurstOfCallsWaitsItsTurnInsteadOfBeingRefused) {
  constexpr int total = 300;
  const auto folder = AppPaths::runtimeFolder() / "burst";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "mcp.sock").string();
  std::mutex lock;
  std::vector<MCPListener::Reply> held;
  int received = 0;
  auto listener = MCPListener::make(path, [&](const std::string&, MCPListener::Reply reply) {
    std::vector<MCPListener::Reply> released;
    {
      std::lock_guard guard(lock);
      held.push_back(std::move(reply));
      ++received;
      if (int(held.size()) == MCPHelper::callsInFlight || received == total) released = std::exchange(held, {});
    }
    for (const MCPListener::Reply& answer : released)
      answer(MCPJSON::data(MCPToolResult::text("listed").relayObject()));
  });
  ASSERT_TRUE(listener->start());
  MCPRelay relay(path);
  relay.isEnabled = [] { return true; };
  relay.launchApp = [] { return -1; };

  std::string script =
      std::string(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})") + "\n";
  for (int id = 1; id <= total; ++id)
    script += R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
              R"(,"method":"tools/call","params":{"name":"list_windows","arguments":{}}})" + "\n";

  const std::vector<std::string> lines = helperOutput(script, relay);
  listener->stop();
  ASSERT_EQ(lines.size(), std::size_t(total + 1));
  int listed = 0;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("Too many connections"), std::string::npos) << line;
    if (line.find(R"("text":"listed")") != std::string::npos) ++listed;
  }
  EXPECT_EQ(listed, total);
}

// Exports that run for their hour fill only the slots of long calls: a quick call asked after them is relayed
// and answered while they run, and a fifth export waits for its turn instead of being refused.
TEST(MCPHelperTest, LongCallsInFlightLeaveRoomForQuickOnes) {
  const auto folder = AppPaths::runtimeFolder() / "long";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "mcp.sock").string();
  // The list is answered once four exports are held, whichever came first; then the exports end.
  std::mutex lock;
  std::vector<MCPListener::Reply> held;
  std::optional<MCPListener::Reply> list;
  std::optional<std::size_t> heldWhenListed;
  auto listener = MCPListener::make(path, [&](const std::string& request, MCPListener::Reply reply) {
    const std::string tool = (*MCPJSON::parse(request))["tool"].get<std::string>();
    std::optional<MCPListener::Reply> listed;
    std::vector<MCPListener::Reply> released;
    {
      std::lock_guard guard(lock);
      if (tool == "list_windows") list = std::move(reply);
      else if (heldWhenListed) released.push_back(std::move(reply));
      else held.push_back(std::move(reply));
      if (list && !heldWhenListed && int(held.size()) == MCPHelper::callsInFlight) {
        heldWhenListed = held.size();
        listed = std::exchange(list, std::nullopt);
        released = std::exchange(held, {});
      }
    }
    if (listed) (*listed)(MCPJSON::data(MCPToolResult::text("listed").relayObject()));
    for (const MCPListener::Reply& answer : released) answer(MCPJSON::data(MCPToolResult::text("exported").relayObject()));
  });
  ASSERT_TRUE(listener->start());
  MCPRelay relay(path);
  relay.isEnabled = [] { return true; };
  relay.launchApp = [] { return -1; };

  std::string script =
      std::string(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})") + "\n";
  for (int id = 1; id <= 5; ++id)
    script += R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
              R"(,"method":"tools/call","params":{"name":"export_recording","arguments":{"capture_id":"0F3A9C2E-6B1D-4E8A-9F00-1234567890AB"}}})" "\n";
  script += R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"list_windows","arguments":{}}})" "\n";

  const std::vector<std::string> lines = helperOutput(script, relay);
  listener->stop();
  EXPECT_EQ(heldWhenListed, std::optional<std::size_t>(MCPHelper::callsInFlight));
  ASSERT_EQ(lines.size(), 7u);
  int exported = 0;
  for (const std::string& line : lines) {
    if (line.find(R"("text":"exported")") != std::string::npos) ++exported;
    EXPECT_EQ(line.find("Too many connections"), std::string::npos) << line;
  }
  EXPECT_EQ(exported, 5);
}

TEST(MCPHelperTest, EndsAtOnceWhenInputEndsWithNothingPending) {
  MCPRelay relay("/nonexistent/mcp.sock");
  relay.isEnabled = [] { return false; };
  EXPECT_TRUE(helperOutput("", relay).empty());
  EXPECT_EQ(MCPHelper::appVersion().empty(), false);
}

}  // namespace
}  // namespace pictavo
