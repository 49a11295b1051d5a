#pragma once

#include "platform/display/display_server.h"

#include <QString>

#include <memory>

namespace pictavo::x11 {

struct X11Options {
  QString display;       // empty: $DISPLAY
  bool useShm = true;    // MIT-SHM for grabs when the server offers it, plain GetImage otherwise
};

// The X11 backend, or none when the display cannot be opened. It keeps top-level windows redirected
// (Composite, automatic mode) so that covered windows keep their pixels for exclusion and window grabs.
std::unique_ptr<display::DisplayServer> connectX11(const X11Options& options = {});

}  // namespace pictavo::x11
