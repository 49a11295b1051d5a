#include "platform/testing/wayland_session.h"
#include "platform/testing/child_process.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pictavo::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Environment = std::vector<std::pair<std::string, std::string>>;

int runQuiet(const std::vector<std::string>& arguments, const Environment& environment = {}) {
  pid_t pid = spawnQuiet(arguments, environment);
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <typename Ready>
bool waitFor(Ready ready, std::chrono::seconds bound) {
  const auto deadline = Clock::now() + bound;
  while (Clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The first entry of `folder` whose name starts with `prefix` and does not end with `.lock`.
std::string entryStartingWith(const std::string& folder, const std::string& prefix) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && !name.ends_with(".lock")) return name;
  }
  return {};
}

std::string tailOf(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  return all.size() > 1500 ? all.substr(all.size() - 1500) : all;
}

// Quadrants of four colours with a white cross: any misplaced cut, scale or channel order shows.
bool writeWallpaper(const std::string& path, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height / 2, QColor(200, 40, 40));
  painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(40, 160, 60));
  painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(40, 70, 200));
  painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(230, 200, 40));
  painter.fillRect(width / 2 - 8, 0, 16, height, Qt::white);
  painter.fillRect(0, height / 2 - 8, width, 16, Qt::white);
  painter.end();
  return image.save(QString::fromStdString(path), "PNG");
}

bool writeFile(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return bool(out);
}

// An unprivileged user gets a mount namespace of their own only inside a user namespace, as themselves.
bool enterOwnMountNamespace() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  if (errno != EPERM) return false;
  const uid_t user = ::geteuid();
  const gid_t group = ::getegid();
  return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeFile("/proc/self/setgroups", "deny") &&
         writeFile("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1") &&
         writeFile("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1");
}

}  // namespace

PrivateSystemTemporaryFolder::PrivateSystemTemporaryFolder(const std::vector<std::filesystem::path>& inSight) {
  const auto why = [](const std::string& step) { return step + ": " + std::strerror(errno); };
  std::error_code ignored;
  for (const std::filesystem::path& used : inSight) {
    const std::filesystem::path real = std::filesystem::weakly_canonical(used, ignored);
    auto part = real.begin();
    if (real.empty() || *part != "/" || ++part == real.end() || *part != "tmp" || ++part == real.end()) continue;
    if (std::find(kept_.begin(), kept_.end(), part->string()) == kept_.end()) kept_.push_back(part->string());
  }
  std::string folder = "/tmp/pictavo-desktop-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    error_ = why("cannot make a folder in /tmp");
    return;
  }
  name_ = std::filesystem::path(folder).filename();
  machineFolder_ = ::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
  // Private first, so that the binds below stay in this namespace.
  if (!enterOwnMountNamespace()) {
    error_ = why("cannot enter a mount namespace (are user namespaces allowed?)");
    return;
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    error_ = why("cannot make / private");
    return;
  }
  // Opened in this namespace: a bind takes its source only from the caller's own mounts.
  std::vector<int> keptFolders;
  for (const std::string& name : kept_)
    keptFolders.push_back(::open(("/tmp/" + name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const auto closeKept = [&] {
    for (const int fd : keptFolders)
      if (fd >= 0) ::close(fd);
  };
  if (::mount(folder.c_str(), "/tmp", nullptr, MS_BIND, nullptr) != 0) {
    error_ = why("cannot bind a folder over /tmp");
    closeKept();
    return;
  }
  bound_ = true;
  ::setenv("TMPDIR", "/tmp", 1);
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    const std::string here = "/tmp/" + kept_[i];
    const std::string machine = "/proc/self/fd/" + std::to_string(keptFolders[i]);
    if (keptFolders[i] < 0 || ::mkdir(here.c_str(), 0700) != 0 ||
        ::mount(machine.c_str(), here.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      error_ = why("cannot keep " + here + " in the tests' own /tmp");
      break;
    }
  }
  closeKept();
}

PrivateSystemTemporaryFolder::~PrivateSystemTemporaryFolder() {
  std::error_code ignored;
  if (bound_) {
    // What was kept is the machine's: only its mount point goes, which rmdir refuses while anything is mounted there.
    for (const std::string& name : kept_) {
      const std::string here = "/tmp/" + name;
      ::umount2(here.c_str(), MNT_DETACH);
      ::rmdir(here.c_str());
    }
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ignored)) {
      if (std::find(kept_.begin(), kept_.end(), entry.path().filename().string()) == kept_.end())
        std::filesystem::remove_all(entry.path(), ignored);
    }
  }
  if (machineFolder_ >= 0) {
    if (!name_.empty()) ::unlinkat(machineFolder_, name_.c_str(), AT_REMOVEDIR);
    ::close(machineFolder_);
  }
}

std::optional<WaylandSession> WaylandSession::start(const Options& options, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<WaylandSession> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* home = std::getenv("HOME");
  if (!runtime || !home) return fail("XDG_RUNTIME_DIR and HOME must be set");

  WaylandSession session;
  session.runtime_ = runtime;
  const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
  session.wallpaper_ = session.runtime_ + "/wallpaper.png";
  if (!writeWallpaper(session.wallpaper_, options.width, options.height)) return fail("cannot write the wallpaper");

  const std::string config = session.runtime_ + "/sway.config";
  std::ofstream(config) << "output HEADLESS-1 resolution " << size << " position 0 0 bg " << session.wallpaper_
                        << " fill\n"
                        << "default_border none\nxwayland enable\n";

  // sway refuses to run as root; in a user namespace it runs as an ordinary user whose files are still ours.
  const std::string swayLog = session.runtime_ + "/sway.log";
  session.compositor_ = spawnQuiet({"unshare", "--user", "--map-user=1000", "--map-group=1000", "sway", "-c", config},
                                   {{"WLR_BACKENDS", "headless"},
                                    {"WLR_RENDERER", "pixman"},
                                    {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                    {"XDG_CURRENT_DESKTOP", "sway"}},
                                   -1, swayLog);
  std::string socket;
  if (!waitFor([&] { return !(socket = entryStartingWith(session.runtime_, "wayland-")).empty(); },
               std::chrono::seconds(60)))
    return fail("sway did not start (are user namespaces allowed?): " + tailOf(swayLog));
  session.swaySocket_ = session.runtime_ + "/" + entryStartingWith(session.runtime_, "sway-ipc.");
  ::setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
  ::setenv("SWAYSOCK", session.swaySocket_.c_str(), 1);
  ::setenv("XDG_SESSION_TYPE", "wayland", 1);
  ::setenv("XDG_CURRENT_DESKTOP", "sway", 1);
  ::setenv("PICTAVO_TEST_WALLPAPER", session.wallpaper_.c_str(), 1);
  if (!waitFor([&] { return session.swaymsg("nop"); }, std::chrono::seconds(60)))
    return fail("sway does not answer on its socket: " + tailOf(swayLog));
  // A desktop has a keyboard all along: sway gives a window the keys when it maps, and only to keyboards it
  // knows then. A virtual one stays attached (wtype sleeping), so keys pressed later reach the window focused.
  session.keyboard_ = spawnQuiet({"wtype", "-s", "86400000"});
  // XWayland's display is known only to sway's children.
  const std::string x11Display = session.runtime_ + "/x11-display";
  std::string display;
  if (!session.swaymsg("exec printenv DISPLAY > " + x11Display) ||
      !waitFor([&] {
        std::ifstream in(x11Display);
        return std::getline(in, display) && !display.empty();
      }, std::chrono::seconds(30)))
    return fail("sway started no XWayland: " + tailOf(swayLog));
  ::setenv("DISPLAY", display.c_str(), 1);
  if (options.secondOutput) {
    if (!session.swaymsg("create_output") ||
        !session.swaymsg("output HEADLESS-2 resolution 640x480 position " + std::to_string(options.width) +
                         " 0 bg " + session.wallpaper_ + " fill"))
      return fail("sway made no second output");
  }

  const std::string bus = "unix:path=" + session.runtime_ + "/bus";
  session.bus_ = spawnQuiet({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus});
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  if (!waitFor([&] { return std::filesystem::exists(session.runtime_ + "/bus"); }, std::chrono::seconds(30)))
    return fail("the session bus did not start");

  session.pipewire_ = spawnQuiet({"pipewire"});
  if (!waitFor([&] { return std::filesystem::exists(session.runtime_ + "/pipewire-0"); }, std::chrono::seconds(30)))
    return fail("PipeWire did not start");
  session.wireplumber_ = spawnQuiet({"wireplumber"});

  const std::string portalConfig = std::string(home) + "/.config/xdg-desktop-portal-wlr";
  std::filesystem::create_directories(portalConfig);
  std::ofstream(portalConfig + "/config") << "[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n";
  const std::string portalLog = session.runtime_ + "/portal.log";
  session.portalBackend_ = spawnQuiet({"/usr/libexec/xdg-desktop-portal-wlr"}, {}, -1, portalLog);
  session.portal_ = spawnQuiet({"/usr/libexec/xdg-desktop-portal"}, {}, -1, portalLog);
  // The Screenshot interface comes last: it waits for the GTK backend, which the bus starts on demand.
  const auto answers = [](const char* interface) {
    return runQuiet({"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
                     "/org/freedesktop/portal/desktop", "--method", "org.freedesktop.DBus.Properties.Get", interface,
                     "version"}) == 0;
  };
  if (!waitFor([&] { return answers("org.freedesktop.portal.ScreenCast") && answers("org.freedesktop.portal.Screenshot"); },
               std::chrono::seconds(30)))
    return fail("the desktop portal did not offer Screenshot and ScreenCast: " + tailOf(portalLog));
  return session;
}

bool WaylandSession::swaymsg(const std::string& command) const {
  return runQuiet({"swaymsg", "-s", swaySocket_, command}) == 0;
}

WaylandSession::WaylandSession(WaylandSession&& other) noexcept
    : runtime_(std::move(other.runtime_)),
      wallpaper_(std::move(other.wallpaper_)),
      swaySocket_(std::move(other.swaySocket_)),
      bus_(std::exchange(other.bus_, -1)),
      compositor_(std::exchange(other.compositor_, -1)),
      pipewire_(std::exchange(other.pipewire_, -1)),
      wireplumber_(std::exchange(other.wireplumber_, -1)),
      portalBackend_(std::exchange(other.portalBackend_, -1)),
      portal_(std::exchange(other.portal_, -1)),
      keyboard_(std::exchange(other.keyboard_, -1)) {}

WaylandSession::~WaylandSession() {
  stopProcessGroup(keyboard_);
  stopProcessGroup(portal_);
  stopProcessGroup(portalBackend_);
  stopProcessGroup(wireplumber_);
  stopProcessGroup(pipewire_);
  stopProcessGroup(bus_);
  stopProcessGroup(compositor_);
}

}  // namespace pictavo::testing
