#include "platform/display/qt_platform_choice.h"
#include "platform/display/session_kind.h"

#include <cstdlib>

namespace pictavo::display {

void chooseQtPlatform() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen && *chosen) return;
  const char* x11 = std::getenv("DISPLAY");
  if (sessionKind() == SessionKind::wayland && x11 && *x11) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

}  // namespace pictavo::display
