#pragma once

namespace pictavo {

// Lets the application set the pointer while another application is active, for the time of a recording.
// An X client may always change the pointer over its own windows, so on X11 this only records the state.
namespace BackgroundCursor {

void set(bool on);
bool isOn();

}  // namespace BackgroundCursor
}  // namespace pictavo
