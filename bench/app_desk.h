#pragma once

// The built application on a private desktop, driven from outside as a user does: an Xvfb server with openbox,
// a home of its own, keys and pointer through XTest, the clipboard's owner (XFixes) and mapped windows watched,
// the `pictavo` command run. The X side lives in app_desk.cpp, so that this header pulls in no xcb.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo::bench {

// The Pictavo executable beside this program or a few folders up; empty when it is not built.
QString builtApplication();

struct DeskTile {
  int x = 0, y = 0, width = 0, height = 0;
  std::uint32_t rgb = 0;
};

struct DeskOptions {
  int firstDisplay = 90;  // the first display number tried, unless PICTAVO_BENCH_FIRST_DISPLAY names one
  int width = 1920;
  int height = 1080;
  QStringList serverArguments;  // beside the screen and -nolisten tcp
  QString homeName;             // a folder of the temporary directory, the process id appended
  QString keptLog;              // where the application's log is kept after the run, in the temporary directory
  // Fills the fresh home and sets its variables, before the window manager starts.
  std::function<void(const QString& home, QProcessEnvironment& environment)> prepareHome;
  // Published as the root's wallpaper: what lies behind the application's panels; a grab over bare desktop
  // refuses rather than show them.
  std::vector<DeskTile> wallpaper;
  std::chrono::milliseconds waitLimit{10000};
};

class AppDesk {
 public:
  explicit AppDesk(DeskOptions options);
  ~AppDesk();
  AppDesk(const AppDesk&) = delete;
  AppDesk& operator=(const AppDesk&) = delete;

  bool ok() const;
  const QProcessEnvironment& environment() const;
  const QString& home() const;

  // Keysyms, pressed in order and released in reverse.
  void chord(std::initializer_list<std::uint32_t> modifiers, std::uint32_t keysym);
  void type(const char* text);
  void moveTo(int x, int y);
  void button(bool down);
  void drag(int x0, int y0, int x1, int y1);
  // Publishes a picture of the desk's size (0xRRGGBB, row by row) as the root's wallpaper in place of the tiles.
  void publishWallpaper(const std::vector<std::uint32_t>& pixels);
  // Gives the clipboard to another client, so that the next copy shows as a new owner.
  void takeClipboard();
  void drainEvents();

  enum class Seen { overlayMapped, overlayUnmapped, windowMapped, windowUnmapped, clipboardOwner };
  // Waits for the next event of `kind`: an override-redirect window mapped or any unmapped, a managed window
  // (its frame) mapped or unmapped, a new clipboard owner. Without a limit, the desk's own.
  bool waitFor(Seen kind, std::optional<std::chrono::milliseconds> limit = std::nullopt);

  // Starts the application afresh with --autostart, under `wrapper` when one is given; with `listensAt`, waits
  // for that socket and fails without it.
  bool launch(const QStringList& wrapper = {}, const QString& listensAt = {});
  bool ensureRunning();
  void quitApplication();
  // The application's process: the one started, or under a wrapper the descendant that is Pictavo; 0 without one.
  qint64 pid() const;
  // The application's own figure for the last area session: "usable" in its shortcut-to-overlay line.
  std::optional<double> loggedUsable(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  // Runs the `pictavo` command to its end; its standard output, or nothing when it failed.
  std::optional<QByteArray> pictavo(const QStringList& arguments, int limitMs = 60000);

 private:
  struct Parts;
  std::unique_ptr<Parts> p_;
};

}  // namespace pictavo::bench
