#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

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

// The wlroots portal backend writes every screenshot to one fixed /tmp/out.png, so two desktops on one machine
// would take each other's pictures. Gives this process, and everything it starts, a /tmp of its own: a private
// folder bound over /tmp in a mount namespace of its own, removed with the object. The machine's /tmp entries that
// hold one of the paths `inSight` (a build tree, a checkout) are bound into it, so that those paths stay valid.
// Make it while the process has one thread, before anything else is started.
class PrivateSystemTemporaryFolder {
 public:
  explicit PrivateSystemTemporaryFolder(const std::vector<std::filesystem::path>& inSight);
  PrivateSystemTemporaryFolder(const PrivateSystemTemporaryFolder&) = delete;
  PrivateSystemTemporaryFolder& operator=(const PrivateSystemTemporaryFolder&) = delete;
  ~PrivateSystemTemporaryFolder();
  // Empty once /tmp is this process's own; else why not.
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  std::string name_;  // of the private folder, in the machine's /tmp
  std::vector<std::string> kept_;  // names of the machine's /tmp entries bound into it
  int machineFolder_ = -1;
  bool bound_ = false;
};

}  // namespace pictavo::testing
