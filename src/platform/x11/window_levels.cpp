#include "platform/x11/window_levels.h"

namespace pictavo::x11 {

int windowLevel(const display::TopLevelWindow& window) {
  using display::WindowType;
  if (window.type) {
    switch (*window.type) {
      case WindowType::desktop: return WindowLevel::desktopIcon;
      case WindowType::dock: return WindowLevel::dock;
      case WindowType::notification: return WindowLevel::status;
      case WindowType::menu:
      case WindowType::dropdownMenu:
      case WindowType::popupMenu:
      case WindowType::combo: return WindowLevel::popUpMenu;
      case WindowType::tooltip: return WindowLevel::help;
      case WindowType::dnd: return WindowLevel::dragging;
      default: break;
    }
  }
  if (window.below) return WindowLevel::below;
  if (window.above) return WindowLevel::floating;
  // An unmanaged window without a type is a popup of some kind (menus of older toolkits, splash screens).
  if (window.overrideRedirect && !window.type) return WindowLevel::popUpMenu;
  return WindowLevel::normal;
}

}  // namespace pictavo::x11
