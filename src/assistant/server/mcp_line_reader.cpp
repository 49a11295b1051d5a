#include "assistant/server/mcp_line_reader.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace pictavo {

MCPLineReader::MCPLineReader(int fd, std::int64_t maxBytes) : fd_(fd), maxBytes_(maxBytes) {}

std::optional<MCPLineReader::Line> MCPLineReader::readLine() {
  for (;;) {
    const std::size_t end = buffer_.find('\n', consumed_);
    if (end != std::string::npos) {
      const std::size_t start = consumed_;
      consumed_ = end + 1;
      if (discarding_) {
        discarding_ = false;
        continue;
      }
      if (static_cast<std::int64_t>(end - start) > maxBytes_) return Oversize{};
      return Message{buffer_.substr(start, end - start)};
    }

    // Keep the buffer from growing by the handed-out prefix.
    if (consumed_ > 0) {
      buffer_.erase(0, consumed_);
      consumed_ = 0;
    }
    if (static_cast<std::int64_t>(buffer_.size()) > maxBytes_) {
      buffer_.clear();
      if (!discarding_) {
        discarding_ = true;
        return Oversize{};
      }
    }
    if (reachedEnd_) {
      if (buffer_.empty() || discarding_) {
        buffer_.clear();
        return std::nullopt;
      }
      Message last{std::move(buffer_)};
      buffer_.clear();
      return last;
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
