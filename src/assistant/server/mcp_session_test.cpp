#include "assistant/server/mcp_session.h"

#include "assistant/server/mcp_tools.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace pictavo {
namespace {

// A session whose messages are collected and whose tool calls are answered by `answer` on another thread.
struct SessionHarness {
  std::mutex mutex;
  std::vector<std::string> sent;
  std::vector<std::thread> threads;
  std::vector<std::tuple<std::string, MCPValue, std::string>> calls;
  MCPSession session{"1.2.3",
                     [this](const std::string& message) {
                       std::lock_guard guard(mutex);
                       sent.push_back(message);
                     },
                     [this](const std::string& name, const MCPValue& arguments, const std::string& client,
                            MCPSession::Completion completion) {
                       {
                         std::lock_guard guard(mutex);
                         calls.emplace_back(name, arguments, client);
                       }
                       threads.emplace_back([name, completion] { completion(MCPToolResult::text("ran " + name)); });
                     }};

  ~SessionHarness() {
    for (std::thread& thread : threads) thread.join();
  }
  std::vector<std::string> take() {
    session.finish(10);
    std::lock_guard guard(mutex);
    return std::exchange(sent, {});
  }
  void initialize() {
    session.handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
    take();
  }
};

std::string sessionError(int code, const std::string& message, const std::string& id) {
  return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":")" + message + R"("},"id":)" + id +
         R"(,"jsonrpc":"2.0"})";
}

TEST(MCPSessionTest, RefusedLinesGetExactErrors) {
  struct Case {
    std::string line;
    std::string reply;
  };
  const Case cases[] = {
      {"{", sessionError(-32700, "Parse error: not valid JSON", "null")},
      {"\f", sessionError(-32700, "Parse error: not valid JSON", "null")},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
       sessionError(-32600, "Batches aren't supported; send one message per line", "null")},
      {"7", sessionError(-32600, "Invalid request: expected a JSON-RPC 2.0 object", "null")},
      {R"({"jsonrpc":"1.0","id":1,"method":"ping"})",
       sessionError(-32600, "Invalid request: expected a JSON-RPC 2.0 object", "null")},
      {R"({"jsonrpc":2,"id":1,"method":"ping"})",
       sessionError(-32600, "Invalid request: expected a JSON-RPC 2.0 object", "null")},
      {R"({"jsonrpc":"2.0","id":true,"method":"ping"})",
       sessionError(-32600, "Invalid request: id must be a string or an integer", "null")},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})",
       sessionError(-32600, "Invalid request: id must be a string or an integer", "null")},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
       sessionError(-32600, "Invalid request: id must be a string or an integer", "null")},
      // Numbers that written again would not be what the client sent, so it couldn't match the answer.
      {R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"ping"})",
       sessionError(-32600, "Invalid request: id must be a string or an integer of at most 64 bits", "null")},
      {R"({"jsonrpc":"2.0","id":1e308,"method":"ping"})",
       sessionError(-32600, "Invalid request: id must be a string or an integer of at most 64 bits", "null")},
      // Past either end of 64 bits by one, in any notation: read as a double it would come back as the end.
      {R"({"jsonrpc":"2.0","id":-9223372036854775809,"method":"ping"})",
       sessionError(-32600, "Invalid request: id must be a string or an integer of at most 64 bits", "null")},
      {R"({"jsonrpc":"2.0","id":-9223372036854775809.0,"method":"ping"})",
       sessionError(-32600, "Invalid request: id must be a string or an integer of at most 64 bits", "null")},
      {R"({"jsonrpc":"2.0","id":-92233720368547758.09e2,"method":"ping"})",
       sessionError(-32600, "Invalid request: id must be a string or an integer of at most 64 bits", "null")},
      {R"({"jsonrpc":"2.0","id":18446744073709551616,"method":"ping"})",
       sessionError(-32600, "Invalid request: id must be a string or an integer of at most 64 bits", "null")},
      {R"({"jsonrpc":"2.0","id":9007199254740993.0,"method":"ping"})",
       sessionError(-32600, "Invalid request: id must be a string or an integer of at most 64 bits", "null")},
      {R"({"jsonrpc":"2.0","id":1e999,"method":"ping"})", sessionError(-32700, "Parse error: not valid JSON", "null")},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"x","arguments":{"a":)" +
           std::string(1000, '[') + std::string(1000, ']') + "}}}",
       sessionError(-32700, "Parse error: the message nests deeper than 256 levels", "null")},
      {R"({"jsonrpc":"2.0","id":1,"method":"ping","params":)" + std::string(1000, '['),
       sessionError(-32700, "Parse error: not valid JSON", "null")},
      {R"({"jsonrpc":"2.0","id":4})", sessionError(-32600, "Invalid request: missing method", "4")},
      {R"({"jsonrpc":"2.0","id":[4],"method":5})", sessionError(-32600, "Invalid request: missing method", "null")},
      {R"({"jsonrpc":"2.0","id":"p","method":"ping","params":null})",
       sessionError(-32602, "Invalid params: expected an object", R"("p")")},
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})",
       sessionError(-32602, "Invalid params: protocolVersion is required", "1")},
      {R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})", sessionError(-32600, "Send initialize before tools/list", "2")},
      {R"({"jsonrpc":"2.0","id":3,"method":"resources/list"})",
       sessionError(-32600, "Send initialize before resources/list", "3")},
      // Answered with nothing: blank lines, notifications and the client's own responses.
      {" \t \r", ""},
      {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})", ""},
      {R"({"jsonrpc":"2.0","id":9,"result":{}})", ""},
      {R"({"jsonrpc":"2.0","id":9,"error":{"code":1,"message":"x"}})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SessionHarness harness;
    harness.session.handle(c.line);
    const std::vector<std::string> sent = harness.take();
    if (c.reply.empty()) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0], c.reply);
    }
  }
}

TEST(MCPSessionTest, RefusedCallsAfterInitializeGetExactErrors) {
  struct Case {
    std::string line;
    std::string reply;
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{}})",
       sessionError(-32602, "Invalid params: name is required", "1")},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"open_window"}})",
       sessionError(-32602, "Unknown tool: open_window. Call tools/list for the available tools.", "1")},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"Capture_screenshot"}})",
       sessionError(-32602, "Unknown tool: Capture_screenshot. Call tools/list for the available tools.", "1")},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_displays","arguments":[]}})",
       sessionError(-32602, "Invalid params: arguments must be an object", "1")},
      {R"({"jsonrpc":"2.0","id":"x","method":"prompts/list"})", sessionError(-32601, "Method not found: prompts/list", R"("x")")},
      {R"({"jsonrpc":"2.0","id":7.0,"method":"ping"})", R"({"id":7.0,"jsonrpc":"2.0","result":{}})"},
      // Every id that fits 64 bits comes back digit for digit, with the "params" and "id" members in any order.
      {R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})",
       R"({"id":18446744073709551615,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":-9223372036854775808,"method":"ping"})",
       R"({"id":-9223372036854775808,"jsonrpc":"2.0","result":{}})"},
      {R"({"method":"ping","params":{"id":1.5},"jsonrpc":"2.0","id":7.0})", R"({"id":7.0,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":"7","method":"ping"})", R"({"id":"7","jsonrpc":"2.0","result":{}})"},
      // Whole numbers in other notations come back as the number they are, which the client reads as its id.
      {R"({"jsonrpc":"2.0","id":1E2,"method":"ping"})", R"({"id":100,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":7.00,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":-2.5e1,"method":"ping"})", R"({"id":-25,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":1.8e19,"method":"ping"})", R"({"id":18000000000000000000,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":0.0,"method":"ping"})", R"({"id":0.0,"jsonrpc":"2.0","result":{}})"},
      // JSON's -0 is the number 0.
      {R"({"jsonrpc":"2.0","id":-0,"method":"ping"})", R"({"id":0,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":-9223372036854775808.0,"method":"ping"})",
       R"({"id":-9223372036854775808,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":0.25e2,"method":"ping"})", R"({"id":25,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":1e2,"method":"tools/call","params":{}})",
       sessionError(-32602, "Invalid params: name is required", "100")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SessionHarness harness;
    harness.initialize();
    harness.session.handle(c.line);
    EXPECT_EQ(harness.take(), std::vector<std::string>{c.reply});
  }
}

TEST(MCPSessionTest, OversizeLinesGetTheTooLargeError) {
  SessionHarness harness;
  harness.session.handleOversize();
  EXPECT_EQ(harness.take(),
            std::vector<std::string>{sessionError(-32600, "Message too large (the limit is 4194304 bytes)", "null")});
}

TEST(MCPSessionTest, InitializeNegotiatesAVersionAndNamesTheServer) {
  const std::pair<const char*, const char*> versions[] = {
      {"2024-11-05", "2024-11-05"}, {"2025-03-26", "2025-03-26"}, {"2025-06-18", "2025-06-18"},
      {"2099-01-01", "2025-06-18"}, {"", "2025-06-18"}};
  for (const auto& [asked, agreed] : versions) {
    SessionHarness harness;
    harness.session.handle(std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")") +
                           asked + R"("}})");
    const std::vector<std::string> sent = harness.take();
    ASSERT_EQ(sent.size(), 1u);
    const MCPValue reply = *MCPJSON::parse(sent[0]);
    EXPECT_EQ(reply["result"]["protocolVersion"], agreed);
    EXPECT_EQ(reply["result"]["serverInfo"], (MCPValue{{"name", "pictavo"}, {"title", "Pictavo"}, {"version", "1.2.3"}}));
    EXPECT_EQ(reply["result"]["capabilities"], (MCPValue{{"tools", {{"listChanged", false}}}}));
  }
}

TEST(MCPSessionTest, PingWorksBeforeInitializeAndToolsListAfter) {
  SessionHarness harness;
  harness.session.handle(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  EXPECT_EQ(harness.take(), std::vector<std::string>{R"({"id":1,"jsonrpc":"2.0","result":{}})"});
  harness.initialize();
  harness.session.handle(R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"cursor":"x"}})");
  const std::vector<std::string> sent = harness.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], MCPJSON::string({{"id", 2}, {"jsonrpc", "2.0"}, {"result", {{"tools", MCPTools::catalog()}}}}));
}

TEST(MCPSessionTest, ToolCallsGoToTheOwnerWithTheCleanedClientName) {
  SessionHarness harness;
  harness.session.handle(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","clientInfo":{"name":" Claude\u200b Desk "}}})");
  harness.session.handle(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  harness.take();
  EXPECT_TRUE(harness.session.clientReady());

  harness.session.handle(R"({"jsonrpc":"2.0","id":"a","method":"tools/call","params":{"name":"list_displays","arguments":null}})");
  harness.session.handle(R"({"jsonrpc":"2.0","id":"b","method":"tools/call","params":{"name":"list_windows","arguments":{"app":"x"}}})");
  std::vector<std::string> sent = harness.take();
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{
                      R"({"id":"a","jsonrpc":"2.0","result":{"content":[{"text":"ran list_displays","type":"text"}],"isError":false}})",
                      R"({"id":"b","jsonrpc":"2.0","result":{"content":[{"text":"ran list_windows","type":"text"}],"isError":false}})"}));
  ASSERT_EQ(harness.calls.size(), 2u);
  EXPECT_EQ(std::get<1>(harness.calls[0]), MCPValue::object());
  EXPECT_EQ(std::get<2>(harness.calls[0]), "Claude Desk");
  EXPECT_EQ(std::get<1>(harness.calls[1]), (MCPValue{{"app", "x"}}));
}

TEST(MCPSessionTest, FinishWaitsForRepliesNotJustCalls) {
  std::vector<std::string> sent;
  std::mutex mutex;
  MCPSession::Completion held;
  MCPSession session(
      "1",
      [&](const std::string& message) {
        std::lock_guard guard(mutex);
        sent.push_back(message);
      },
      [&](const std::string&, const MCPValue&, const std::string&, MCPSession::Completion completion) {
        held = std::move(completion);
      });
  session.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
  session.handle(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_phones"}})");
  EXPECT_FALSE(session.finish(0.01));
  std::thread late([&] { held(MCPToolResult::error("gone", MCPErrorKind::unreachable)); });
  EXPECT_TRUE(session.finish(10));
  late.join();
  std::lock_guard guard(mutex);
  ASSERT_EQ(sent.size(), 2u);
  // The kind stays between the relay and the application; the assistant sees content and the flag.
  EXPECT_EQ(sent[1], R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"gone","type":"text"}],"isError":true}})");
}

TEST(MCPSessionTest, ClientNamesAreCleaned) {
  const std::string seventy(70, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {seventy, std::string(60, 'a')},
      {"\x01\x02 \t\n", ""},
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", "\xF0\x9F\x91\xA9\xF0\x9F\x92\xBB"},  // the joiner goes
      {"\xE2\x80\xA8Name\xE2\x80\xA9", "Name"},
      {"\xC2\xA0 Cursor \xE3\x80\x80", "Cursor"},
      // Sixty-one user-perceived characters, each two scalars: the cut never splits one.
      {[] {
         std::string s;
         for (int i = 0; i < 61; ++i) s += "e\xCC\x81";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 60; ++i) s += "e\xCC\x81";
         return s;
       }()},
  };
  for (const auto& [name, cleaned] : cases) EXPECT_EQ(MCPSession::sanitizedClientName(name), cleaned) << name;

  SessionHarness harness;
  harness.session.handle(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"x","clientInfo":{"name":"\u0007 "}}})");
  harness.take();
  EXPECT_EQ(harness.session.clientName(), "AI assistant");
}

}  // namespace
}  // namespace pictavo
