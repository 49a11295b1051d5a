#pragma once

namespace pictavo::display {

// Before the application object exists: on a Wayland session with XWayland, Qt speaks X11, so that the
// application's windows keep the places and levels it gives them (pins above others, panels beside the
// pointer, an overlay over a whole monitor); without XWayland Qt picks its own. A platform the user chose
// (QT_QPA_PLATFORM) stands.
void chooseQtPlatform();

}  // namespace pictavo::display
