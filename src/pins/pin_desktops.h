#pragma once

class QWidget;

namespace pictavo {

// Whether a pin shows on every desktop or only on the current one (EWMH _NET_WM_DESKTOP); nothing off X11.
namespace PinDesktops {
void setOnAllDesktops(QWidget* window, bool all);
}

}  // namespace pictavo
