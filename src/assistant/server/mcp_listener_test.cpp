#include "assistant/server/mcp_listener.h"

#include "assistant/server/mcp_line_reader.h"
#include "assistant/server/mcp_relay.h"
#include "assistant/server/mcp_socket.h"
#include "assistant/server/mcp_tool_result.h"
#include "platform/paths/app_paths.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

fs::path listenerTestFolder() {
  const fs::path folder = AppPaths::runtimeFolder() / "listener";
  fs::create_directories(folder);
  return folder;
}

// Connects, writes `request` (line ends included) and reads what comes back until the listener closes.
std::string listenerExchange(const std::string& path, const std::string& request, bool closeWriting = true) {
  const std::optional<int> fd = MCPSocket::connect(path);
  if (!fd) return "<no connection>";
  MCPSocket::writeAll(*fd, request);
  if (closeWriting) ::shutdown(*fd, SHUT_WR);
  std::string received;
  char buffer[4096];
  ssize_t count;
  while ((count = ::read(*fd, buffer, sizeof buffer)) > 0) received.append(buffer, std::size_t(count));
  ::close(*fd);
  return received;
}

std::string listenerErrorLine(const std::string& message) {
  return MCPJSON::data(MCPToolResult::error(message).relayObject()) + "\n";
}

// Answers "echo:<request>" at once.
MCPListener::Handler echoHandler(std::atomic<int>* calls = nullptr) {
  return [calls](const std::string& request, MCPListener::Reply reply) {
    if (calls) ++*calls;
    reply("echo:" + request);
  };
}

TEST(MCPListenerTest, AnswersEveryRequestOnAConnectionInOrder) {
  const std::string path = (listenerTestFolder() / "mcp.sock").string();
  std::atomic<int> calls = 0;
  auto listener = MCPListener::make(path, echoHandler(&calls));
  ASSERT_TRUE(listener->start());
  ASSERT_TRUE(listener->start());  // a second start changes nothing

  EXPECT_EQ(listenerExchange(path, "one\ntwo\n"), "echo:one\necho:two\n");
  EXPECT_EQ(listenerExchange(path, ""), "");
  EXPECT_EQ(calls, 2);

  struct stat status {};
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  listener->stop();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(listenerExchange(path, "x\n"), "<no connection>");
}

// A data folder deeper than a socket address holds (no session runtime folder, a long home): the socket is still
// made at its place and reached there, as the helper and the command line look for it.
TEST(MCPListenerTest, ListensInAFolderDeeperThanASocketAddressHolds) {
  for (const std::size_t depth : {std::size_t(60), std::size_t(200), std::size_t(1000)}) {
    SCOPED_TRACE(depth);
    fs::path folder = listenerTestFolder();
    while (folder.string().size() < depth) folder /= "a deep folder";
    const std::string path = (folder / "mcp.sock").string();
    auto listener = MCPListener::make(path, echoHandler());
    ASSERT_TRUE(listener->start());
    EXPECT_TRUE(fs::is_socket(path));
    EXPECT_EQ(listenerExchange(path, "one\n"), "echo:one\n");
    listener->stop();
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST(MCPListenerTest, TheTimeLimitComesFromTheToolAndSurvivesAnyRequest) {
  EXPECT_EQ(MCPListener::defaultReplyTimeLimit(
                R"({"arguments":{"max_seconds":600},"channel":"mcp","client":"A","tool":"scrolling_capture"})"),
            720 + 15);
  for (const char* odd : {"", "[]", "7", R"({"channel":5,"tool":1,"arguments":"x"})", R"({"channel":"cli","tool":"x"})",
                          R"({"channel":"mcp","tool":"list_displays","arguments":[]})"})
    EXPECT_EQ(MCPListener::defaultReplyTimeLimit(odd), 90 + 15) << odd;
}

TEST(MCPListenerTest, CreatesAPrivateFolderForTheSocket) {
  const fs::path folder = listenerTestFolder() / "new" / "deeper";
  auto listener = MCPListener::make((folder / "mcp.sock").string(), echoHandler());
  ASSERT_TRUE(listener->start());
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  listener->stop();
}

TEST(MCPListenerTest, RequestsAtTheLimitPassAndLongerOnesAreRefusedOnce) {
  const std::string path = (listenerTestFolder() / "mcp.sock").string();
  std::atomic<int> calls = 0;
  auto listener = MCPListener::make(path, [&](const std::string& request, MCPListener::Reply reply) {
    ++calls;
    reply(std::to_string(request.size()));
  });
  ASSERT_TRUE(listener->start());
  const std::string limit(MCPListener::largestRequest, 'a');
  EXPECT_EQ(listenerExchange(path, limit + "\n"), "1048576\n");
  EXPECT_EQ(listenerExchange(path, limit + "a\nnext\n"),
            R"({"content":[{"text":"The request was too large.","type":"text"}],"isError":true})" "\n");
  EXPECT_EQ(calls, 1);
  listener->stop();
}

TEST(MCPListenerTest, ReplacesAStaleSocketButNeverALiveOneOrAnotherFile) {
  const fs::path folder = listenerTestFolder();
  const std::string path = (folder / "mcp.sock").string();

  // A socket file left behind by a listener that ended without cleaning up.
  {
    const int stale = MCPSocket::makeSocket();
    const auto address = MCPSocket::address(path);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    ::close(stale);
  }
  auto first = MCPListener::make(path, echoHandler());
  ASSERT_TRUE(first->start());

  // A second instance finds the live listener and leaves its socket alone.
  auto second = MCPListener::make(path, echoHandler());
  const auto refused = second->start();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Another Pictavo is already listening at " + path);
  EXPECT_EQ(listenerExchange(path, "x\n"), "echo:x\n");
  first->stop();

  for (const bool folderInTheWay : {false, true}) {
    const fs::path other = folder / (folderInTheWay ? "dir.sock" : "file.sock");
    const auto removeIt = qScopeGuard([&] { fs::remove(other); });
    if (folderInTheWay)
      fs::create_directory(other);
    else
      std::ofstream(other) << "keep";
    auto blocked = MCPListener::make(other.string(), echoHandler());
    const auto error = blocked->start();
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error().message, "Something else is at " + other.string());
    EXPECT_TRUE(fs::exists(other));
  }

  // A name no folder's alias makes short enough.
  const std::string tooLong = (folder / std::string(110, 'a')).string();
  const auto longError = MCPListener::make(tooLong, echoHandler())->start();
  ASSERT_FALSE(longError);
  EXPECT_EQ(longError.error().code, ENAMETOOLONG);
  EXPECT_EQ(longError.error().message, "The socket path is too long: " + tooLong);
}

TEST(MCPListenerTest, StopLeavesASocketFileThatIsNoLongerItsOwn) {
  const std::string path = (listenerTestFolder() / "mcp.sock").string();
  auto listener = MCPListener::make(path, echoHandler());
  ASSERT_TRUE(listener->start());
  // Someone replaced the file meanwhile: a different inode at the same path.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  std::ofstream(path) << "replacement";
  const auto removeIt = qScopeGuard([&] { fs::remove(path); });
  listener->stop();
  EXPECT_TRUE(fs::exists(path));
}

TEST(MCPListenerTest, EveryRequestGetsExactlyOneAnswer) {
  const std::string path = (listenerTestFolder() / "mcp.sock").string();
  MCPListener::Reply kept;
  std::mutex keptLock;
  auto listener = MCPListener::make(path, [&](const std::string& request, MCPListener::Reply reply) {
    if (request == "drop") return;  // the handler lets the request go without answering
    if (request == "twice") {
      reply("first");
      reply("second");
      return;
    }
    std::lock_guard guard(keptLock);
    kept = std::move(reply);  // answered too late
  });
  listener->replyTimeLimit = [](const std::string&) { return 0.2; };
  ASSERT_TRUE(listener->start());

  EXPECT_EQ(listenerExchange(path, "drop\n"), listenerErrorLine(MCPListener::droppedMessage));
  EXPECT_EQ(listenerExchange(path, "twice\n"), "first\n");
  EXPECT_EQ(listenerExchange(path, "late\n"), listenerErrorLine(MCPListener::timedOutMessage));
  {
    std::lock_guard guard(keptLock);
    kept("after the time limit");  // discarded
    kept = nullptr;
  }
  listener->stop();
}

TEST(MCPListenerTest, StopCutsConnectionsWhoseRequestIsStillRunning) {
  const std::string path = (listenerTestFolder() / "mcp.sock").string();
  std::promise<MCPListener::Reply> handed;
  auto listener = MCPListener::make(path, [&](const std::string&, MCPListener::Reply reply) {
    handed.set_value(std::move(reply));
  });
  ASSERT_TRUE(listener->start());
  auto peer = std::async(std::launch::async, [&] { return listenerExchange(path, "slow\n", false); });
  MCPListener::Reply reply = handed.get_future().get();
  listener->stop();
  EXPECT_EQ(peer.get(), "");  // closed without a reply
  reply("too late");
}

TEST(MCPListenerTest, ConnectionsBeyondTheCapAreTurnedAwayWithAnAnswer) {
  const std::string path = (listenerTestFolder() / "mcp.sock").string();
  std::atomic<int> waiting = 0;
  std::vector<MCPListener::Reply> replies;
  std::mutex repliesLock;
  auto listener = MCPListener::make(path, [&](const std::string&, MCPListener::Reply reply) {
    std::lock_guard guard(repliesLock);
    replies.push_back(std::move(reply));
    ++waiting;
  });
  ASSERT_TRUE(listener->start());
  std::vector<int> open;
  for (std::size_t i = 0; i < MCPListener::maxConnections; ++i) {
    const auto fd = MCPSocket::connect(path);
    ASSERT_TRUE(fd);
    MCPSocket::writeAll(*fd, "hold\n");
    open.push_back(*fd);
  }
  while (waiting < int(MCPListener::maxConnections)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // What holds the slots is open connections, whatever they are doing.
  EXPECT_EQ(listenerExchange(path, "one more\n"),
            listenerErrorLine("Too many connections to Pictavo are open at once. Try again in a few seconds."));
  {
    std::lock_guard guard(repliesLock);
    for (auto& reply : replies) reply("done");
  }
  for (int fd : open) {
    MCPLineReader reader(fd, 100);
    const auto line = reader.readLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(std::get<MCPLineReader::Message>(*line).bytes, "done");
    ::close(fd);
  }
  listener->stop();
}

// Peers that open a connection and never finish a request are closed after the request time limit, so the relay
// the helper and the command line use gets through again.
TEST(MCPListenerTest, IdleConnectionsAreClosedAndFreeTheirSlots) {
  const std::string path = (listenerTestFolder() / "mcp.sock").string();
  auto listener = MCPListener::make(path, [](const std::string&, MCPListener::Reply reply) {
    reply(MCPJSON::data(MCPToolResult::text("answered").relayObject()));
  });
  listener->requestTimeLimit = 1;
  ASSERT_TRUE(listener->start());
  std::vector<int> idle;
  for (std::size_t i = 0; i < MCPListener::maxConnections; ++i) {
    const auto fd = MCPSocket::connect(path);
    ASSERT_TRUE(fd);
    // Half of them start a request and never end it.
    if (i % 2) MCPSocket::writeAll(*fd, R"({"tool":"list_displays")");
    MCPSocket::setReceiveTimeout(*fd, 30);
    idle.push_back(*fd);
  }
  for (const int fd : idle) {
    char byte;
    if (::read(fd, &byte, 1) != 0) {
      ADD_FAILURE() << "an idle connection was kept open";
      break;
    }
  }
  for (const int fd : idle) ::close(fd);

  MCPRelay relay(path);
  relay.isEnabled = [] { return true; };
  relay.launchApp = [] { return -1; };
  EXPECT_EQ(relay.call("list_displays", MCPValue::object(), "A", MCPChannel::mcp), MCPToolResult::text("answered"));
  listener->stop();
}

// The socket's folder and file are opened up for this test only, so that the other user reaches the
// listener itself and the peer check is what turns it away.
TEST(MCPListenerTest, APeerOfAnotherUserIsClosedWithoutAWord) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as nobody";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const fs::path folder = fs::path("/tmp") / ("pictavo-peer-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::all);
  const std::string path = (folder / "mcp.sock").string();
  std::atomic<int> calls = 0;
  auto listener = MCPListener::make(path, echoHandler(&calls));
  ASSERT_TRUE(listener->start());
  ::chmod(path.c_str(), 0666);

  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const auto address = MCPSocket::address(path);
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls here.
    char verdict = 'x';
    if (::setgid(gid) == 0 && ::setuid(uid) == 0) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        verdict = 'c';
      } else {
        (void)::send(fd, "hello\n", 6, MSG_NOSIGNAL);
        char byte;
        // Closed with our line unread, the connection may end in a reset instead of an orderly end.
        verdict = ::read(fd, &byte, 1) <= 0 ? 'k' : 'r';
      }
    }
    (void)::write(result[1], &verdict, 1);
    ::_exit(0);
  }
  ::close(result[1]);
  char verdict = 0;
  ASSERT_EQ(::read(result[0], &verdict, 1), 1);
  ::close(result[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(verdict, 'k') << "x: could not become nobody, c: could not connect, r: the listener answered";
  EXPECT_EQ(calls, 0);
  listener->stop();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace pictavo
