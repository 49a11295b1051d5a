#pragma once

#include <functional>

namespace pictavo {

// Process-wide entry points through which the recording interface asks for device, screen and key access.
// The shell installs its permission checks at start-up; each value is read afresh at every use.
namespace RecordingAccess {

enum class MediaType { audio, video };
enum class Status { notDetermined, restricted, denied, authorized };

// On X11 the screen and the keys need no grant and a device counts when it answers, so the defaults allow.
std::function<Status(MediaType)>& authorizationStatus();
std::function<void(MediaType, std::function<void(bool)>)>& requestAccess();
std::function<bool()>& requestScreenCapture();
std::function<bool()>& canListenToKeys();
// Whether presses on other programs' windows can be seen, for the click rings.
std::function<bool()>& canSeeClicks();
// Tells the user why keys or clicks cannot be shown, or asks for what shows them; unset does nothing.
std::function<void()>& explainInputAccess();
// Off: the level monitor and the camera feed open no device.
bool& opensDevices();

}  // namespace RecordingAccess
}  // namespace pictavo
