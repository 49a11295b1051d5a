#pragma once

#include "platform/display/display_server.h"

#include <climits>

namespace pictavo::x11 {

// X11 has a stacking order but no window levels. The capture rules are written against levels, so each window
// gets one from its EWMH type and state, on the usual scale: desktop far below, normal windows at 0, floating
// panels, docks, menus and tooltips above, the screen saver higher still.
namespace WindowLevel {
inline constexpr int desktop = INT_MIN + 25;
inline constexpr int desktopIcon = desktop + 20;  // the desktop shell's window (icons and wallpaper)
inline constexpr int below = -1;                  // _NET_WM_STATE_BELOW
inline constexpr int normal = 0;
inline constexpr int floating = 3;                // _NET_WM_STATE_ABOVE
inline constexpr int dock = 20;
inline constexpr int status = 25;                 // notifications
inline constexpr int popUpMenu = 101;             // menus and unmanaged popups
inline constexpr int help = 200;                  // tooltips
inline constexpr int dragging = 500;
inline constexpr int screenSaver = 1000;
}  // namespace WindowLevel

int windowLevel(const display::TopLevelWindow& window);

}  // namespace pictavo::x11
