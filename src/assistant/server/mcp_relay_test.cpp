#include "assistant/server/mcp_relay.h"

#include "assistant/server/mcp_line_reader.h"
#include "assistant/server/mcp_listener.h"
#include "assistant/server/mcp_socket.h"
#include "platform/paths/app_paths.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <cstdlib>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo {
namespace {

std::string relayTestPath() {
  const auto folder = AppPaths::runtimeFolder() / "relay";
  std::filesystem::create_directories(folder);
  return (folder / "mcp.sock").string();
}

// A relay whose launches and setting reads are counted instead of done.
struct CountingRelay {
  int enabledReads = 0;
  int launches = 0;
  std::optional<bool> enabled = false;
  bool running = false;
  MCPRelay relay{relayTestPath()};
  CountingRelay() {
    relay.isEnabled = [this] {
      ++enabledReads;
      return enabled;
    };
    relay.launchApp = [this] {
      ++launches;
      return -1;
    };
    relay.applicationIsRunning = [this] { return running; };
    relay.launchTimeout = 0.3;
  }
};

// A server that reads one line and then answers with `answer` (nothing: just close).
std::thread rawServer(const std::string& path, std::optional<std::string> answer, std::string* request) {
  std::filesystem::remove(path);
  const int fd = MCPSocket::makeSocket();
  const auto address = MCPSocket::address(path);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
  EXPECT_EQ(::listen(fd, 1), 0);
  return std::thread([fd, answer, request] {
    const int connection = ::accept(fd, nullptr, nullptr);
    MCPLineReader reader(connection, 1 << 20);
    if (const auto line = reader.readLine()) *request = std::get<MCPLineReader::Message>(*line).bytes;
    if (answer) MCPSocket::writeAll(connection, *answer);
    ::close(connection);
    ::close(fd);
  });
}

TEST(MCPRelayTest, RefusedArgumentsNeverReachOrStartTheApplication) {
  struct Row {
    std::string tool;
    MCPValue arguments;
    std::string message;
  };
  const Row rows[] = {
      {"capture_screenshot", MCPValue::object(), "\"target\" is required: screen, window or region."},
      // Bytes from a command line that cannot be written as JSON: refused rather than sent as "{}".
      {"recognize_text", {{"file_path", "/tmp/caf\xE9.png"}}, MCPRelay::unwritableRequestMessage},
  };
  for (const Row& row : rows) {
    std::string seen;
    std::thread server = rawServer(relayTestPath(), std::nullopt, &seen);
    CountingRelay counting;
    counting.enabled = true;
    const MCPToolResult result = counting.relay.call(row.tool, row.arguments, "A", MCPChannel::cli);
    EXPECT_EQ(result, MCPToolResult::error(row.message, MCPErrorKind::usage)) << row.tool;
    EXPECT_EQ(counting.launches, 0);
    EXPECT_EQ(counting.enabledReads, 0);
    // Let the waiting server go: the first connection it gets is this one.
    if (const auto fd = MCPSocket::connect(relayTestPath())) ::close(*fd);
    server.join();
    EXPECT_EQ(seen, "") << row.tool;
  }
}

TEST(MCPRelayTest, WithAssistantsOffTheApplicationIsNotStarted) {
  CountingRelay counting;
  const MCPToolResult result = counting.relay.call("list_displays", MCPValue::object(), "A", MCPChannel::mcp);
  EXPECT_EQ(result, MCPToolResult::error(MCPMessages::turnedOff, MCPErrorKind::disabled));
  EXPECT_EQ(counting.launches, 0);
}

TEST(MCPRelayTest, AnApplicationThatNeverListensIsNotReachable) {
  CountingRelay counting;
  counting.enabled = true;
  const MCPToolResult result = counting.relay.call("list_displays", MCPValue::object(), "A", MCPChannel::mcp);
  EXPECT_EQ(result, MCPToolResult::error(MCPMessages::notReachable, MCPErrorKind::unreachable));
  EXPECT_EQ(counting.launches, 1);

  // Started as an assistant may start it, without the runtime folder: the answer says so before anything the
  // settings found there say (none are found there), whether Pictavo is open or not, and nothing is launched
  // that could not be reached.
  const QByteArray runtimeFolder = qgetenv("XDG_RUNTIME_DIR");
  const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtimeFolder); });
  ::unsetenv("XDG_RUNTIME_DIR");
  const struct {
    std::optional<bool> enabled;
    bool running;
    const std::string& message;
  } rows[] = {
      {std::nullopt, false, MCPRelay::withoutRuntimeFolderClosedMessage},
      {std::nullopt, true, MCPRelay::withoutRuntimeFolderOpenMessage},
      {false, true, MCPRelay::withoutRuntimeFolderOpenMessage},
      {true, false, MCPRelay::withoutRuntimeFolderClosedMessage},
  };
  for (const auto& row : rows) {
    counting.enabled = row.enabled;
    counting.running = row.running;
    EXPECT_EQ(counting.relay.call("list_displays", MCPValue::object(), "A", MCPChannel::mcp),
              MCPToolResult::error(row.message, MCPErrorKind::unreachable));
  }
  EXPECT_EQ(counting.launches, 1);
}

TEST(MCPRelayTest, SettingsThatAreNotFoundAreNotOff) {
  CountingRelay counting;
  counting.enabled = std::nullopt;
  EXPECT_EQ(counting.relay.call("list_displays", MCPValue::object(), "A", MCPChannel::mcp),
            MCPToolResult::error(MCPRelay::settingsNotFoundMessage(AppPaths::configFolder().string()),
                                 MCPErrorKind::disabled));
  EXPECT_EQ(counting.launches, 0);
}

TEST(MCPRelayTest, WhatCannotStartIsNotWaitedFor) {
  CountingRelay counting;
  counting.enabled = true;
  counting.relay.launchTimeout = 60;
  // Nothing could be started: its reason is the answer, at once.
  counting.relay.launchApp = [] { return std::expected<int, std::string>(std::unexpect, "No display here."); };
  EXPECT_EQ(counting.relay.call("list_displays", MCPValue::object(), "A", MCPChannel::mcp),
            MCPToolResult::error("No display here.", MCPErrorKind::unreachable));

  // Started, and it quits before it listens: the answer comes when it has quit, not after the wait.
  pid_t started = -1;
  counting.relay.launchApp = [&] {
    started = ::fork();
    if (started == 0) ::_exit(1);
    return int(::syscall(SYS_pidfd_open, started, 0));
  };
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(counting.relay.call("list_displays", MCPValue::object(), "A", MCPChannel::mcp),
            MCPToolResult::error(MCPRelay::launchEndedMessage, MCPErrorKind::unreachable));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
  ASSERT_GT(started, 0);
  ::waitpid(started, nullptr, 0);
}

TEST(MCPRelayTest, WithoutADisplayNothingIsStarted) {
  const QByteArray display = qgetenv("DISPLAY");
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  const auto restore = qScopeGuard([&] {
    for (const auto& [name, value] : {std::pair{"DISPLAY", display}, std::pair{"WAYLAND_DISPLAY", wayland}})
      value.isNull() ? (void)qunsetenv(name) : (void)qputenv(name, value);
  });
  qunsetenv("DISPLAY");
  qputenv("WAYLAND_DISPLAY", "");
  EXPECT_EQ(MCPRelay::defaultLaunchApp(), std::unexpected(MCPRelay::withoutDisplayMessage));
}

TEST(MCPRelayTest, LaunchesTheApplicationAndSendsOneRequestLine) {
  CountingRelay counting;
  counting.enabled = true;
  counting.relay.launchTimeout = 10;
  std::string seen;
  std::shared_ptr<MCPListener> listener;
  // The "application" starts listening a little after the launch returns.
  std::thread starter;
  counting.relay.launchApp = [&] {
    ++counting.launches;
    starter = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      listener = MCPListener::make(relayTestPath(), [&](const std::string& request, MCPListener::Reply reply) {
        seen = request;
        reply(MCPJSON::data(MCPToolResult::error("no displays", MCPErrorKind::permission).relayObject()));
      });
      EXPECT_TRUE(listener->start());
    });
    // A started process that stays up: this one.
    return int(::syscall(SYS_pidfd_open, ::getpid(), 0));
  };
  const MCPToolResult result =
      counting.relay.call("list_displays", MCPValue::object(), "Pictavo command line", MCPChannel::cli);
  starter.join();
  EXPECT_EQ(result, MCPToolResult::error("no displays", MCPErrorKind::permission));
  EXPECT_EQ(seen, R"({"arguments":{},"channel":"cli","client":"Pictavo command line","tool":"list_displays"})");
  EXPECT_EQ(counting.launches, 1);
  listener->stop();
}

TEST(MCPRelayTest, SendsTheArgumentsAsTheCallerGaveThem) {
  std::string seen;
  std::thread server = rawServer(relayTestPath(), R"({"content":[{"type":"text","text":"ok"}],"isError":false})" "\n",
                                 &seen);
  CountingRelay counting;
  const MCPToolResult result = counting.relay.call(
      "capture_screenshot", *MCPJSON::parse(R"({"target":"SCREEN","x":null,"format":"JPEG"})"), "Bot", MCPChannel::mcp);
  server.join();
  EXPECT_EQ(result, MCPToolResult::text("ok"));
  EXPECT_EQ(seen,
            R"({"arguments":{"format":"JPEG","target":"SCREEN","x":null},"channel":"mcp","client":"Bot","tool":"capture_screenshot"})");
}

TEST(MCPRelayTest, AClosedOrUnreadableAnswerBecomesAToolResult) {
  struct Case {
    std::optional<std::string> answer;
    MCPToolResult expected;
  };
  const Case cases[] = {
      {std::nullopt, MCPToolResult::error(MCPMessages::connectionLost, MCPErrorKind::unreachable)},
      {"not json\n", MCPToolResult::error(MCPMessages::unreadableReply, MCPErrorKind::unreachable)},
      {R"({"isError":true})" "\n", MCPToolResult::error(MCPMessages::unreadableReply, MCPErrorKind::unreachable)},
      {R"({"content":[],"isError":true})", MCPToolResult({}, true, MCPErrorKind::failed)},
  };
  for (const Case& c : cases) {
    std::string seen;
    std::thread server = rawServer(relayTestPath(), c.answer, &seen);
    CountingRelay counting;
    EXPECT_EQ(counting.relay.call("list_phones", MCPValue::object(), "A", MCPChannel::mcp), c.expected)
        << c.answer.value_or("<closed>");
    server.join();
  }
}

// The listener turns a connection away with an answer and closes at once, without reading the request: the
// answer reaches the caller even when writing a long request fails.
TEST(MCPRelayTest, AnAnswerSentBeforeTheRequestWasReadIsStillRead) {
  const std::string path = relayTestPath();
  std::filesystem::remove(path);
  const int fd = MCPSocket::makeSocket();
  const auto address = MCPSocket::address(path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  std::thread server([fd] {
    const int connection = ::accept(fd, nullptr, nullptr);
    MCPSocket::writeAll(connection, R"({"content":[{"type":"text","text":"Too busy."}],"isError":true})" "\n");
    ::close(connection);
    ::close(fd);
  });
  CountingRelay counting;
  MCPValue arguments = MCPValue::object();
  arguments["app"] = std::string(4 << 20, 'x');
  const MCPToolResult result = counting.relay.call("list_windows", arguments, "A", MCPChannel::mcp);
  server.join();
  EXPECT_TRUE(result.isError());
  EXPECT_NE(MCPJSON::data(result.callResult()).find("Too busy."), std::string::npos);
}

}  // namespace
}  // namespace pictavo
