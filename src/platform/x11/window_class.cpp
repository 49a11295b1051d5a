#include "platform/x11/window_class.h"

#include "platform/x11/qt_connection.h"
#include "platform/x11/xcb_reply.h"

#include <string>

namespace pictavo::x11 {

bool setClassInstance(std::uint32_t window, std::string_view instance) {
  xcb_connection_t* c = qtConnection();
  if (!c || window == 0) return false;
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
  if (!reply || reply->format != 8) return false;
  // "instance\0class\0"
  const std::string_view held(static_cast<const char*>(xcb_get_property_value(reply.get())),
                              std::size_t(xcb_get_property_value_length(reply.get())));
  const std::size_t end = held.find('\0');
  if (end == std::string_view::npos || end + 1 >= held.size()) return false;
  if (held.substr(0, end) == instance) return true;
  std::string value(instance);
  value += '\0';
  value += held.substr(end + 1);
  if (value.back() != '\0') value += '\0';
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      std::uint32_t(value.size()), value.data());
  xcb_flush(c);
  return true;
}

}  // namespace pictavo::x11
