#pragma once

#include "platform/testing/other_x_client.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pictavo::testing {

// Another program's window that takes a dropped file list, as a file manager does: it accepts a copy at every
// position, asks for "text/uri-list" on the drop and waits for the owner's answer however long it takes, then
// tells the source it has finished. It speaks on a thread and connection of its own, so the code under test
// answers it from its event loop as it would answer any program. The window is mapped and override-redirect.
class XdndDropTarget : public OtherXClient {
 public:
  // `asked` runs on the target's thread when it has asked for the data.
  explicit XdndDropTarget(QRect area, std::function<void()> asked = {});
  ~XdndDropTarget();

  xcb_window_t window() const { return window_; }
  // Whether the owner has answered the request for the drop's data.
  bool answered() const { return answered_; }
  // The answer: the file list, or none when the owner refused.
  std::optional<QByteArray> received() const;

 private:
  void serve();

  xcb_window_t window_;
  std::function<void()> asked_;
  std::atomic<bool> stopping_ = false, answered_ = false;
  mutable std::mutex lock_;
  std::optional<QByteArray> received_;
  std::thread thread_;
};

}  // namespace pictavo::testing
