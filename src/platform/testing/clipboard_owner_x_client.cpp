#include "platform/testing/clipboard_owner_x_client.h"

#include <poll.h>

#include <cstdlib>

namespace pictavo::testing {

ClipboardOwnerXClient::ClipboardOwnerXClient(std::vector<std::pair<QString, QByteArray>> offered)
    : offered_(std::move(offered)) {
  clipboard_ = atom("CLIPBOARD");
  targets_ = atom("TARGETS");
  targetList_.push_back(targets_);
  for (std::size_t i = 0; i < offered_.size(); ++i) {
    const xcb_atom_t type = atom(offered_[i].first.toLatin1().constData());
    offeredByAtom_[type] = i;
    targetList_.push_back(type);
  }
  window_ = plainWindow(QRect(0, 0, 1, 1), 0, true);
  xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
  sync();
  thread_ = std::thread([this] { serve(); });
}

ClipboardOwnerXClient::~ClipboardOwnerXClient() {
  stop_ = true;
  letGo();
  thread_.join();
}

bool ClipboardOwnerXClient::owns() {
  auto* reply = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
  const bool owned = reply && reply->owner == window_;
  std::free(reply);
  return owned;
}

int ClipboardOwnerXClient::transfers(const QString& format) const {
  std::lock_guard guard(lock_);
  const auto found = transfers_.find(format);
  return found == transfers_.end() ? 0 : found->second;
}

void ClipboardOwnerXClient::hold() {
  std::lock_guard guard(lock_);
  held_ = true;
}

void ClipboardOwnerXClient::letGo() {
  {
    std::lock_guard guard(lock_);
    held_ = false;
  }
  released_.notify_all();
}

bool ClipboardOwnerXClient::holdingAnAnswer() const {
  std::lock_guard guard(lock_);
  return holding_;
}

void ClipboardOwnerXClient::serve() {
  while (!stop_) {
    pollfd descriptor{xcb_get_file_descriptor(c_), POLLIN, 0};
    ::poll(&descriptor, 1, 50);
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
        answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
      std::free(event);
    }
  }
}

void ClipboardOwnerXClient::answer(const xcb_selection_request_event_t& request) {
  xcb_atom_t property = request.property;
  if (request.target == targets_) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                        std::uint32_t(targetList_.size()), targetList_.data());
  } else if (const auto found = offeredByAtom_.find(request.target); found != offeredByAtom_.end()) {
    const auto& [type, bytes] = offered_[found->second];
    {
      std::unique_lock guard(lock_);
      ++transfers_[type];
      holding_ = held_;
      released_.wait(guard, [this] { return !held_; });
      holding_ = false;
    }
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                        std::uint32_t(bytes.size()), bytes.constData());
  } else {
    property = XCB_ATOM_NONE;
  }
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  xcb_send_event(c_, 0, request.requestor, 0, reinterpret_cast<const char*>(&notify));
  xcb_flush(c_);
}

}  // namespace pictavo::testing
