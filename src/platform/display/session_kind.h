#pragma once

namespace pictavo::display {

enum class SessionKind { x11, wayland };

// The kind of desktop session this process runs in, read from the environment the session manager sets
// (XDG_SESSION_TYPE, then WAYLAND_DISPLAY), not from Qt's platform plugin: under XWayland Qt speaks X11 while
// only the portal sees the screen.
SessionKind sessionKind();

}  // namespace pictavo::display
