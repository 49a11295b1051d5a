#include "platform/display/session_kind.h"

#include <cstdlib>
#include <cstring>

namespace pictavo::display {

SessionKind sessionKind() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  if (type && std::strcmp(type, "wayland") == 0) return SessionKind::wayland;
  if (type && std::strcmp(type, "x11") == 0) return SessionKind::x11;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland ? SessionKind::wayland : SessionKind::x11;
}

}  // namespace pictavo::display
