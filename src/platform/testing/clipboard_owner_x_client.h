#pragma once

#include "platform/testing/other_x_client.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pictavo::testing {

// Another program owning the clipboard: it offers its types in their order, each with its bytes, and answers
// every request on a thread of its own as a program's event loop does, counting the transfers of each type.
// While held it keeps its answers (a slow or hung owner) until let go.
class ClipboardOwnerXClient : public OtherXClient {
 public:
  explicit ClipboardOwnerXClient(std::vector<std::pair<QString, QByteArray>> offered);
  ~ClipboardOwnerXClient();

  // Whether it owns the clipboard now.
  bool owns();
  int transfers(const QString& format) const;
  void hold();
  void letGo();
  // Whether a request waits for its answer while held.
  bool holdingAnAnswer() const;

 private:
  void serve();
  void answer(const xcb_selection_request_event_t& request);

  std::vector<std::pair<QString, QByteArray>> offered_;
  std::vector<xcb_atom_t> targetList_;
  std::map<xcb_atom_t, std::size_t> offeredByAtom_;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE, targets_ = XCB_ATOM_NONE;
  xcb_window_t window_ = 0;
  mutable std::mutex lock_;
  std::condition_variable released_;
  bool held_ = false;
  bool holding_ = false;
  std::map<QString, int> transfers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace pictavo::testing
