#include "platform/testing/xdnd_drop_target.h"

#include <cstring>

#include <poll.h>

namespace pictavo::testing {
namespace {

constexpr std::uint32_t xdndVersion = 5;

}  // namespace

XdndDropTarget::XdndDropTarget(QRect area, std::function<void()> asked)
    : window_(plainWindow(area, 0x336699, true)), asked_(std::move(asked)) {
  const xcb_atom_t version = xdndVersion;
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("XdndAware"), XCB_ATOM_ATOM, 32, 1, &version);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c_, window_, XCB_CW_EVENT_MASK, &events);
  map(window_);
  thread_ = std::thread([this] { serve(); });
}

XdndDropTarget::~XdndDropTarget() {
  stopping_ = true;
  thread_.join();
}

std::optional<QByteArray> XdndDropTarget::received() const {
  std::scoped_lock guard(lock_);
  return received_;
}

void XdndDropTarget::serve() {
  const xcb_atom_t position = atom("XdndPosition"), drop = atom("XdndDrop"), status = atom("XdndStatus"),
                   finished = atom("XdndFinished"), selection = atom("XdndSelection"), copy = atom("XdndActionCopy"),
                   uriList = atom("text/uri-list"), property = atom("PICTAVO_DROPPED");
  const auto tell = [&](xcb_window_t to, xcb_atom_t type, std::uint32_t one, std::uint32_t two) {
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = to;
    message.type = type;
    message.data.data32[0] = window_;
    message.data.data32[1] = one;
    message.data.data32[4] = two;
    if (type == finished) message.data.data32[2] = two;
    xcb_send_event(c_, false, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c_);
  };
  xcb_window_t source = XCB_WINDOW_NONE;
  pollfd wake{xcb_get_file_descriptor(c_), POLLIN, 0};
  while (!stopping_ && !xcb_connection_has_error(c_)) {
    xcb_generic_event_t* event = xcb_poll_for_event(c_);
    if (!event) {
      poll(&wake, 1, 50);
      continue;
    }
    const auto type = event->response_type & 0x7f;
    if (type == XCB_CLIENT_MESSAGE) {
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (message->type == position) {
        // Accepts a copy anywhere in the window.
        tell(message->data.data32[0], status, 1, copy);
      } else if (message->type == drop) {
        source = message->data.data32[0];
        xcb_convert_selection(c_, window_, selection, uriList, property, message->data.data32[2]);
        xcb_flush(c_);
        if (asked_) asked_();
      }
    } else if (type == XCB_SELECTION_NOTIFY) {
      const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
      std::optional<QByteArray> got;
      if (notify->property != XCB_ATOM_NONE) {
        const auto reply = x11::takeReply(xcb_get_property_reply(
            c_, xcb_get_property(c_, true, window_, notify->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
            nullptr));
        if (reply)
          got = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
      }
      {
        std::scoped_lock guard(lock_);
        received_ = got;
      }
      tell(source, finished, got ? 1 : 0, got ? copy : xcb_atom_t{XCB_ATOM_NONE});
      answered_ = true;
    }
    std::free(event);
  }
}

}  // namespace pictavo::testing
