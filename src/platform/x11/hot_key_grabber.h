#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace pictavo {

// System-wide key combinations, in stored key codes and modifier bits (see KeyTable). Main thread only.
class HotKeyGrabber {
 public:
  virtual ~HotKeyGrabber() = default;

  // Takes the combination for `id`; false when another client holds it or the layout has no key for it.
  virtual bool grab(int id, std::uint32_t keyCode, std::uint32_t modifiers) = 0;
  virtual void ungrab(int id) = 0;
  // False where the desktop offers no global shortcuts at all (no X11 display).
  virtual bool isAvailable() const { return true; }
  // True where the desktop itself binds the keys and runs the application's command for them (Wayland): the
  // grabber holds nothing and never hears a press.
  virtual bool bindsInDesktop() const { return false; }

  // One call per press of a grabbed combination (never for the auto-repeat of a held key), on the main
  // thread, with the id and the press's own time in seconds of monotonic uptime.
  std::function<void(int id, double uptime)> onPress;
  // Called when a keyboard change takes a grabbed combination away (no key gives it any more, or another
  // client took it meanwhile) or gives it back, on the main thread, with whether it is held now.
  std::function<void(int id, bool held)> onHeldChanged;

  // The X11 grabber when the application runs on X11, else one that refuses every combination (a Wayland
  // session lets no client grab keys, and XWayland's grabs reach only while one of its windows has the focus).
  static std::unique_ptr<HotKeyGrabber> makeSystem();
  // Seconds of monotonic uptime of an X server time (32-bit CLOCK_MONOTONIC milliseconds), given `now` on
  // the same clock; `now` when the server's clock is not ours.
  static double uptimeOfServerTime(std::uint32_t serverTime, double now);
};

}  // namespace pictavo
