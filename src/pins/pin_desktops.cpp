#include "pins/pin_desktops.h"

#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/x11/qt_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstring>

namespace pictavo::PinDesktops {
namespace {

uint32_t currentDesktop(xcb_connection_t* connection, xcb_window_t root) {
  auto cookie = xcb_get_property(connection, 0, root, x11::internAtom(connection, "_NET_CURRENT_DESKTOP"),
                                 XCB_ATOM_CARDINAL, 0, 1);
  const auto reply = x11::takeReply(xcb_get_property_reply(connection, cookie, nullptr));
  uint32_t desktop = 0;
  if (reply && xcb_get_property_value_length(reply.get()) >= 4)
    std::memcpy(&desktop, xcb_get_property_value(reply.get()), 4);
  return desktop;
}

// A mapped window changes desktop and state through the window manager (EWMH client messages).
void sendToWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                         std::array<uint32_t, 5> data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  std::memcpy(event.data.data32, data.data(), sizeof(event.data.data32));
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

}  // namespace

void setOnAllDesktops(QWidget* window, bool all) {
  if (!window->isVisible()) {
    if (all) showOnAllWorkspaces(window);
    return;
  }
  xcb_connection_t* connection = x11::qtConnection();
  if (!connection) return;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const auto id = xcb_window_t(window->winId());
  const uint32_t desktop = all ? 0xFFFFFFFF : currentDesktop(connection, root);
  sendToWindowManager(connection, root, id, x11::internAtom(connection, "_NET_WM_DESKTOP"), {desktop, 1, 0, 0, 0});
  // _NET_WM_STATE: 0 removes, 1 adds; source 1 is an application.
  sendToWindowManager(connection, root, id, x11::internAtom(connection, "_NET_WM_STATE"),
                      {all ? 1u : 0u, x11::internAtom(connection, "_NET_WM_STATE_STICKY"), 0, 1, 0});
  xcb_flush(connection);
}

}  // namespace pictavo::PinDesktops
