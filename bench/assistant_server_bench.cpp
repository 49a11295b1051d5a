// The assistant server's line reader on the largest reply the relay takes: one 96 MiB line (a large image
// answer) arriving from a socket pair in 64 KiB writes, as a peer's writes reach the stdio helper.

#include "assistant/server/mcp_line_reader.h"
#include "assistant/server/mcp_relay.h"
#include "assistant/server/mcp_socket.h"

#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace pictavo {
namespace {

void BM_ReadOneLargestReplyLine(benchmark::State& state) {
  const std::string line(std::size_t(MCPRelay::largestReply), 'x');
  constexpr std::size_t writeSize = 65536;
  for (auto _ : state) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return state.SkipWithError("socketpair");
    std::thread writer([&] {
      for (std::size_t offset = 0; offset < line.size(); offset += writeSize)
        (void)MCPSocket::writeAll(pair[1], std::string_view(line).substr(offset, writeSize));
      (void)MCPSocket::writeAll(pair[1], "\n");
    });
    MCPLineReader reader(pair[0], MCPRelay::largestReply);
    const std::optional<MCPLineReader::Line> read = reader.readLine();
    writer.join();
    const auto* message = read ? std::get_if<MCPLineReader::Message>(&*read) : nullptr;
    if (!message || message->bytes.size() != line.size()) state.SkipWithError("the line didn't come out whole");
    ::close(pair[0]);
    ::close(pair[1]);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(line.size()));
}

BENCHMARK(BM_ReadOneLargestReplyLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pictavo

BENCHMARK_MAIN();
