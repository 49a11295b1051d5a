#include "assistant/server/mcp_line_reader.h"
#include "assistant/server/mcp_socket.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace pictavo {
namespace {

// Writes the chunks into a socket pair one write at a time and reads every line until the end.
std::vector<std::string> readerLines(std::int64_t maxBytes, const std::vector<std::string>& chunks) {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::thread writer([&] {
    for (const std::string& chunk : chunks) {
      EXPECT_TRUE(MCPSocket::writeAll(fds[1], chunk));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fds[1]);
  });
  MCPLineReader reader(fds[0], maxBytes);
  std::vector<std::string> lines;
  while (const auto line = reader.readLine()) {
    if (const auto* message = std::get_if<MCPLineReader::Message>(&*line))
      lines.push_back(message->bytes);
    else
      lines.push_back("<oversize>");
  }
  writer.join();
  // Every later call stays at the end.
  EXPECT_FALSE(reader.readLine().has_value());
  ::close(fds[0]);
  return lines;
}

TEST(MCPLineReaderTest, CutsLinesAndSkipsOversizeOnes) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  };
  const std::string eleven(11, 'x');
  const std::string ten(10, 'y');
  const Case cases[] = {
      {"oversize then a line", {eleven + "\nab\n"}, {"<oversize>", "ab"}},
      {"exactly the limit", {ten + "\n"}, {ten}},
      {"unterminated oversize tail is never handed out", {std::string(25, 'z')}, {"<oversize>"}},
      {"oversize over three reads", {std::string(9, 'a'), std::string(9, 'b'), std::string(7, 'c') + "\nab\n"},
       {"<oversize>", "ab"}},
      {"empty line", {"\n\n"}, {"", ""}},
      {"last line without its end", {"a\nb"}, {"a", "b"}},
      {"carriage return kept", {"a\r\n"}, {"a\r"}},
      {"line split across reads", {"ab", "c\nd", "e\n"}, {"abc", "de"}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readerLines(10, c.chunks), c.lines);
  }
}

TEST(MCPSocketTest, AddressesFitOneHundredAndThreeBytes) {
  EXPECT_TRUE(MCPSocket::address("/" + std::string(102, 'a')).has_value());
  EXPECT_FALSE(MCPSocket::address("/" + std::string(103, 'a')).has_value());
  EXPECT_FALSE(MCPSocket::address("").has_value());
}

TEST(MCPSocketTest, WritingToAPeerThatLeftFailsWithoutEndingTheProcess) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ::close(fds[1]);
  EXPECT_FALSE(MCPSocket::writeAll(fds[0], std::string(200000, 'x')));
  ::close(fds[0]);

  // A pipe whose reader left: EPIPE instead of SIGPIPE needs the signal ignored, as the helper does.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(MCPSocket::writeAll(pipeFds[1], "x"));
  std::signal(SIGPIPE, previous);
  ::close(pipeFds[1]);
}

TEST(MCPSocketTest, PeerOfTheSameUserIsAccepted) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  EXPECT_TRUE(MCPSocket::peerIsSameUser(fds[0]));
  ::close(fds[0]);
  ::close(fds[1]);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  EXPECT_FALSE(MCPSocket::peerIsSameUser(pipeFds[0]));
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

}  // namespace
}  // namespace pictavo
