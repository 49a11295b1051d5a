#include "capture/delivery/held_drop_requests.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace pictavo::HeldDropRequests {
namespace {

xcb_connection_t* connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, false, std::uint16_t(name.size()), name.data()), nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return found;
}

bool sameRequest(const xcb_selection_request_event_t& a, const xcb_selection_request_event_t& b) {
  return a.requestor == b.requestor && a.property == b.property && a.target == b.target && a.time == b.time;
}

struct Holder {
  const QObject* data;
  std::function<bool()> pending;
  std::function<void()> asked;
  std::vector<xcb_selection_request_event_t> held;
};

class Hold final : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit Hold(xcb_connection_t* connection)
      : QObject(QCoreApplication::instance()),
        connection_(connection),
        selection_(atom(connection, "XdndSelection")),
        fileTargets_{atom(connection, "text/uri-list"), atom(connection, "x-special/gnome-copied-files"),
                     atom(connection, "text/x-moz-url")} {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) return false;
    const auto& request = *reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request.selection != selection_ || std::ranges::find(fileTargets_, request.target) == fileTargets_.end()) return false;
    // A request handed back goes on to Qt once.
    if (const auto back = std::ranges::find_if(handedBack_, [&](const auto& r) { return sameRequest(r, request); });
        back != handedBack_.end()) {
      handedBack_.erase(back);
      return false;
    }
    if (holders_.empty()) return false;
    Holder& newest = holders_.back();
    newest.asked();
    if (!newest.pending()) return false;
    newest.held.push_back(request);
    return true;
  }

  void add(const QObject* data, std::function<bool()> pending, std::function<void()> asked) {
    holders_.push_back({data, std::move(pending), std::move(asked), {}});
  }

  int release(const QObject* data, bool forget) {
    const auto holder = std::ranges::find(holders_, data, &Holder::data);
    if (holder == holders_.end()) return 0;
    const std::vector<xcb_selection_request_event_t> held = std::exchange(holder->held, {});
    if (forget) holders_.erase(holder);
    for (const auto& request : held) {
      // Sent to the window that owns the selection, so it comes back to Qt as the server's request did.
      char event[32] = {};
      std::memcpy(event, &request, sizeof request);
      event[0] = XCB_SELECTION_REQUEST;
      xcb_send_event(connection_, false, request.owner, XCB_EVENT_MASK_NO_EVENT, event);
      handedBack_.push_back(request);
    }
    if (!held.empty()) xcb_flush(connection_);
    return int(held.size());
  }

 private:
  xcb_connection_t* connection_;
  xcb_atom_t selection_;
  std::vector<xcb_atom_t> fileTargets_;
  std::vector<Holder> holders_;
  std::vector<xcb_selection_request_event_t> handedBack_;
};

// The application's child: it goes with the application and its connection.
Hold* shared() {
  static QPointer<Hold> hold;
  if (!hold && QCoreApplication::instance())
    if (xcb_connection_t* x11 = connection()) {
      hold = new Hold(x11);
      QCoreApplication::instance()->installNativeEventFilter(hold);
    }
  return hold;
}

}  // namespace

bool available() { return shared() != nullptr; }

void holdFor(const QObject* data, std::function<bool()> pending, std::function<void()> asked) {
  if (Hold* hold = shared()) hold->add(data, std::move(pending), std::move(asked));
}

int release(const QObject* data) {
  Hold* hold = shared();
  return hold ? hold->release(data, false) : 0;
}

void forget(const QObject* data) {
  if (Hold* hold = shared()) hold->release(data, true);
}

}  // namespace pictavo::HeldDropRequests
