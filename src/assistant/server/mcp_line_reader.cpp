#include "assistant/server/mcp_line_reader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace pictavo {

MCPLineReader::MCPLineReader(int fd, std::int64_t maxBytes) : fd_(fd), maxBytes_(maxBytes) {}

std::optional<MCPLineReader::Line> MCPLineReader::readLine() {
  using Clock = std::chrono::steady_clock;
  const std::optional<Clock::time_point> deadline =
      lineTimeLimit_ ? std::optional(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                         std::chrono::duration<double>(*lineTimeLimit_)))
                     : std::nullopt;
  for (;;) {
    // Bytes already searched hold no line end: each byte is looked at once, however long the line.
    const std::size_t end = buffer_.find('\n', std::max(consumed_, searched_));
    if (end != std::string::npos) {
      const std::size_t start = consumed_;
      consumed_ = end + 1;
      searched_ = consumed_;
      if (discarding_) {
        discarding_ = false;
        continue;
      }
      if (static_cast<std::int64_t>(end - start) > maxBytes_) return Oversize{};
      return Message{buffer_.substr(start, end - start)};
    }

    searched_ = buffer_.size();
    // Keep the buffer from growing by the handed-out prefix.
    if (consumed_ > 0) {
      buffer_.erase(0, consumed_);
      searched_ -= consumed_;
      consumed_ = 0;
    }
    if (static_cast<std::int64_t>(buffer_.size()) > maxBytes_) {
      buffer_.clear();
      searched_ = 0;
      if (!discarding_) {
        discarding_ = true;
        return Oversize{};
      }
    }
    if (reachedEnd_) {
      if (buffer_.empty() || discarding_) {
        buffer_.clear();
        searched_ = 0;
        return std::nullopt;
      }
      Message last{std::move(buffer_)};
      buffer_.clear();
      searched_ = 0;
      return last;
    }

    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      pollfd watched{fd_, POLLIN, 0};
      const int ready = left.count() > 0 ? ::poll(&watched, 1, int(std::min<std::int64_t>(left.count(), INT_MAX))) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        buffer_.clear();
        searched_ = 0;
        reachedEnd_ = true;
        return std::nullopt;
      }
    }
    char chunk[readSize];
    const ssize_t count = ::read(fd_, chunk, sizeof chunk);
    if (count > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      reachedEnd_ = true;
    }
  }
}

}  // namespace pictavo
