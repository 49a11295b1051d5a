#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace pictavo {

// Cuts the bytes of a descriptor into lines ended by 0x0A, with a hard limit: a longer line is skipped and
// reported once, so one oversized message never stops the reader or makes it buffer without bound.
class MCPLineReader {
 public:
  struct Message {
    std::string bytes;  // without the line end
  };
  struct Oversize {};
  using Line = std::variant<Message, Oversize>;

  // The reader never closes `fd`.
  MCPLineReader(int fd, std::int64_t maxBytes);

  // Nothing means end of input (or a read error, a socket's receive timeout included, or the line's time limit).
  std::optional<Line> readLine();
  // From now on each line must be complete within `seconds` of the readLine() call that waits for it; a peer
  // that sends nothing, or a line a byte at a time, then reads as the end of input.
  void setLineTimeLimit(double seconds) { lineTimeLimit_ = seconds; }

 private:
  static constexpr std::size_t readSize = 65536;

  int fd_;
  std::int64_t maxBytes_;
  std::string buffer_;
  std::size_t consumed_ = 0;  // bytes at the front of buffer_ already handed out
  std::size_t searched_ = 0;  // buffer_ holds no line end before this
  bool discarding_ = false;
  bool reachedEnd_ = false;
  std::optional<double> lineTimeLimit_;
};

}  // namespace pictavo
