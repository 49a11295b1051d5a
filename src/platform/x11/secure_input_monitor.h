#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

  // A monitor that listens until it goes away; one that always answers `unknown` when there is no bus (and, once
  // a session bus was found without an accessibility bus, for the rest of the process). Monitors share the
  // process's one accessibility thread, which stays for the process's life once it found a bus.
  static std::unique_ptr<SecureInputMonitor> start();
  ~SecureInputMonitor();
  SecureInputMonitor(const SecureInputMonitor&) = delete;
  SecureInputMonitor& operator=(const SecureInputMonitor&) = delete;

  // `activeProcess`: the process of the window that has the keyboard. A focus reported by another process
  // says nothing about where the keys go, and neither does one when the desktop names no active window.
  Answer answer(std::optional<std::uint32_t> activeProcess) const;
  // Whether the bus answered at all.
  bool isListening() const;

  // One element on the way from the element at a point up to its window.
  struct Element {
    enum class Kind { other, textInput, control, contentItem, staticText };
    enum class Text { name, description, placeholder, value, roleName };
    Kind kind = Kind::other;
    bool password = false;
    bool editable = false;
    // Reads one text of the element over the bus. Valid only inside `describe`, on the bus's thread; a
    // text input's or password text's value is never read.
    std::function<std::optional<QString>(Text)> text;
  };
  // Queues a look at the element under `pixel` (root window pixels) in the windows of `process` (any other
  // process when absent), each message bounded by 0.3 s. `describe` runs on the bus's thread with at most
  // `maxPath` elements, the one at the point first, none when nothing was found. False, and nothing queued,
  // while the bus is not listening.
  bool describeElementAt(QPoint pixel, std::optional<std::uint32_t> process, int maxPath,
                         std::function<void(const std::vector<Element>&)> describe) const;

 private:
  struct Core;
  struct Listener;
  SecureInputMonitor() = default;
  std::shared_ptr<Listener> listener_;
};

}  // namespace pictavo
