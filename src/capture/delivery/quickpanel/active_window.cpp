#include "capture/delivery/quickpanel/active_window.h"

#include "platform/x11/qt_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstring>

namespace pictavo::ActiveWindow {
namespace {

xcb_atom_t activeWindowAtom(xcb_connection_t* c) { return x11::internAtom(c, "_NET_ACTIVE_WINDOW"); }

xcb_window_t rootWindow(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

}  // namespace

std::optional<std::uint32_t> current() {
  xcb_connection_t* c = x11::qtConnection();
  if (!c) return std::nullopt;
  const auto reply = x11::takeReply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, rootWindow(c), activeWindowAtom(c), XCB_ATOM_WINDOW, 0, 1), nullptr));
  std::optional<std::uint32_t> window;
  if (reply && xcb_get_property_value_length(reply.get()) >= 4) {
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), 4);
    if (value) window = value;
  }
  if (!window) return std::nullopt;
  for (QWidget* ours : QApplication::topLevelWidgets())
    if (ours->internalWinId() && std::uint32_t(ours->internalWinId()) == *window) return std::nullopt;
  return window;
}

void activate(std::uint32_t window) {
  xcb_connection_t* c = x11::qtConnection();
  if (!c) return;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = activeWindowAtom(c);
  message.data.data32[0] = 1;  // an application asks
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
}

}  // namespace pictavo::ActiveWindow
