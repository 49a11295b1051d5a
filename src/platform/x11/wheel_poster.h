#pragma once

#include <QPoint>

namespace pictavo::x11 {

// Wheel clicks posted into the X session as a user's would be (XTest), at a place on the root window. X11
// wheels move by lines: buttons 4 and 5 scroll up and down, 6 and 7 left and right. Main thread only.
namespace WheelPoster {

enum class Direction { up = 4, down = 5, left = 6, right = 7 };

// The display answers XTest.
bool isAvailable();
// Warps the pointer to `rootPixel` and clicks the wheel `clicks` times; false when nothing could be posted.
bool post(QPoint rootPixel, Direction direction, int clicks);

}  // namespace WheelPoster
}  // namespace pictavo::x11
