#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace pictavo::testing {

// A private headless Wayland desktop for one test process, built from Debian's parts: a session bus, sway
// (headless, pixman, with XWayland and a keyboard attached) with a wallpaper the test knows, PipeWire with WirePlumber, and the desktop portal with
// its wlroots backend (screenshots through grim, screen casts without a chooser) and the GTK backend for its
// access questions. Points the process's environment at it (PICTAVO_TEST_WALLPAPER names the wallpaper); stops
// it all when destroyed.
class WaylandSession {
 public:
  struct Options {
    int width = 1280;
    int height = 720;
    bool secondOutput = false;  // a second 640×480 output to the right of the first
  };

  // Starts the session and waits until the portal answers. Needs XDG_RUNTIME_DIR to be a private folder.
  static std::optional<WaylandSession> start(const Options& options, std::string* error = nullptr);

  WaylandSession(WaylandSession&& other) noexcept;
  WaylandSession& operator=(WaylandSession&&) = delete;
  WaylandSession(const WaylandSession&) = delete;
  ~WaylandSession();

  // The PNG sway shows on every output, scaled to fill.
  const std::string& wallpaper() const { return wallpaper_; }
  // Runs `swaymsg` with `command` against this session; true when sway accepted it.
  bool swaymsg(const std::string& command) const;

 private:
  WaylandSession() = default;
  std::string runtime_;
  std::string wallpaper_;
  std::string swaySocket_;
  pid_t bus_ = -1;
  pid_t compositor_ = -1;
  pid_t pipewire_ = -1;
  pid_t wireplumber_ = -1;
  pid_t portalBackend_ = -1;
  pid_t portal_ = -1;
  pid_t keyboard_ = -1;
};

}  // namespace pictavo::testing
