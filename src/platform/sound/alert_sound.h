#pragma once

#include <memory>
#include <string>

namespace pictavo::platform {

// Where the alert goes: the sound server first, the display server's bell when no sound server answers.
class AlertSoundOutput {
 public:
  virtual ~AlertSoundOutput() = default;
  // Asks the sound server to play the theme event `eventId`; false when it cannot.
  virtual bool playEvent(const std::string& eventId, const std::string& description) = 0;
  virtual void ringBell() = 0;
};

// The desktop's output: libcanberra's context on the session's sound server, and Qt's X bell.
std::unique_ptr<AlertSoundOutput> makeDesktopAlertSound();

// The one alert sound for a refused action (nothing to act on, a key that does nothing here).
// Call on the GUI thread.
void alertSound();

// Replaces the output (nullptr restores the desktop's); returns the previous one. For tests.
AlertSoundOutput* setAlertSoundOutput(AlertSoundOutput* output);

}  // namespace pictavo::platform
