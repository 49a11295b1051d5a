#pragma once

namespace pictavo::SwayCards {

// Notice cards on sway, which centres every floating X11 window each time it maps it and gives it the keyboard:
// each card is moved where the stack puts it at every map of its window (also one that a capture set aside and
// shows again), and no card or toast takes the keyboard from the window the user types in. Does nothing elsewhere.
void install();

}  // namespace pictavo::SwayCards
