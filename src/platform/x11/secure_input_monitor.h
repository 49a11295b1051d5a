#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace pictavo {

// Whether the user is typing into password text, as the desktop's accessibility bus (AT-SPI 2) reports the
// focused object. X11 itself has no such flag. Listens on a thread of its own; asked from any thread.
class SecureInputMonitor {
 public:
  enum class Answer {
    secure,     // the focused object is password text
    notSecure,  // the focused object is known and is no password text
    unknown,    // no accessibility bus, nothing focused reported yet, or another program has the keyboard
  };

  // A monitor that listens until it goes away; one that always answers `unknown` when there is no bus.
  static std::unique_ptr<SecureInputMonitor> start();
  ~SecureInputMonitor();
  SecureInputMonitor(const SecureInputMonitor&) = delete;
  SecureInputMonitor& operator=(const SecureInputMonitor&) = delete;

  // `activeProcess`: the process of the window that has the keyboard. A focus reported by another process
  // says nothing about where the keys go, and neither does one when the desktop names no active window.
  Answer answer(std::optional<std::uint32_t> activeProcess) const;
  // Whether the bus answered at all.
  bool isListening() const;

 private:
  struct Core;
  SecureInputMonitor() = default;
  std::shared_ptr<Core> core_;
};

}  // namespace pictavo
