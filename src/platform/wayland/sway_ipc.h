#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pictavo::wayland {

// A connection to sway's IPC socket: "i3-ipc", the payload's length and type in native byte order, then the
// payload; each reply comes framed alike. Every call is bounded, so a stuck compositor costs at most `bound`.
class SwayIpc {
 public:
  enum Type : std::uint32_t { runCommand = 0, getWorkspaces = 1, getOutputs = 3, getTree = 4, getConfig = 9 };

  // The socket SWAYSOCK names; null when there is none or it does not answer within `bound`.
  static std::unique_ptr<SwayIpc> connectToSession(std::chrono::milliseconds bound);
  static std::unique_ptr<SwayIpc> connect(const std::string& socketPath, std::chrono::milliseconds bound);
  ~SwayIpc();
  SwayIpc(const SwayIpc&) = delete;
  SwayIpc& operator=(const SwayIpc&) = delete;

  // The reply's payload; none when the exchange failed or took longer than the bound.
  std::optional<QByteArray> request(Type type, const QByteArray& payload);
  // True when sway ran every command of `commands` successfully.
  bool run(const QString& commands);

 private:
  SwayIpc(int fd, std::chrono::milliseconds bound) : fd_(fd), bound_(bound) {}
  int fd_ = -1;
  std::chrono::milliseconds bound_;
};

// The pointer-hiding timeouts a sway configuration sets per seat name ("*" for every seat), in milliseconds;
// seats it says nothing of are absent. Reads `seat <name> hide_cursor <ms>` and the same inside
// `seat <name> { … }` blocks.
std::map<QString, int> hideCursorTimeouts(const QString& config);
// Whether a sway configuration says which seat devices go to (a seat's `fallback` or `attach`).
bool attachesDevices(const QString& config);

// The X11 windows sway shows in a `get_tree` reply (its XWayland views, tiled or floating).
std::vector<std::uint32_t> xWindowsInTree(const QByteArray& tree);
// Blocks until sway shows none of the X11 windows `windows`, which were just unmapped, or `bound` passes:
// XWayland reports an unmap at once, sway takes the view off its tree (and its next frame) only once it has
// handled it. True when they are gone or outside sway.
bool waitUntilWindowsGone(const std::vector<std::uint32_t>& windows, std::chrono::milliseconds bound);

// `topLeft`, placed against an output's edges, moved inside the part of that output sway leaves to windows (its
// visible workspace's rectangle, the output less its bars), given `get_outputs` and `get_workspaces` replies.
// Unchanged when the replies name no output there.
QPoint insideWindowArea(const QByteArray& outputs, const QByteArray& workspaces, QPoint topLeft);
// Moves the floating X11 window `window` to `topLeft` (sway's layout coordinates, against the output's edges:
// moved clear of its bars) once sway shows it, on a worker, in the order asked: sway centres every floating X11
// window it maps and ignores where it asks to be. Waits at most 5 s for the window, and no longer once `shown`
// turns false (the window went again before sway showed it), so that it holds up no later move; does nothing
// outside sway.
void moveWindowWhenShown(std::uint32_t window, QPoint topLeft, std::shared_ptr<const std::atomic<bool>> shown);

// Whether sway's `get_tree` reply shows the X11 window `window` floating.
bool floatsInTree(const QByteArray& tree, std::uint32_t window);
// A floating X11 window and where it stands (sway's layout coordinates, against the output's edges).
struct FloatingPlace {
  std::uint32_t window = 0;
  QRect frame;
};
// Once sway shows the X11 window `later`, and only when it floats, raises the floating `windows` above it, the
// last on top, where they stood: sway stacks floating windows in the order they map and has no command to raise
// one without giving it the keyboard, but floats a window floated again on top. On the worker that places
// windows, after the moves asked before; waits as `moveWindowWhenShown` does; does nothing outside sway.
void raiseAboveWhenShown(std::uint32_t later, std::vector<FloatingPlace> windows,
                         std::shared_ptr<const std::atomic<bool>> shown);

// Has sway leave the keyboard where it is when it maps an X11 window whose WM_CLASS instance is `instance` (its
// `no_focus` rule, kept until sway ends; the first window of a workspace still takes it). sway reads the class as
// the window maps; a window role it may never learn, when set before sway watched the window. False outside sway,
// for an instance of more than letters, digits and "_", or when sway refused. Blocks up to a second.
bool leaveKeyboardWhenMapped(const QString& instance);

// Moves sway's pointer by `dx` pixels, which has sway tell the surface under the pointer where the pointer is.
// sway enters a surface only when the pointer moves or a managed window comes or goes, so an override-redirect X
// window opening under a resting pointer (and XWayland with it) knows nothing of the pointer until it moves. False
// outside sway or when sway refused. Blocks up to a second: call it off the interface thread.
bool resendPointerPosition(int dx);
// Whether XWayland learns the pointer's place only once sway is asked (a sway session): an X window mapped under
// a resting pointer is told, at its show and its enter, where XWayland last saw it.
bool pointerPlaceNeedsAsking();
// Set by a window just shown once a pointer event reaches it, or once it is gone; read by the nudging thread.
using PointerHeard = std::shared_ptr<std::atomic<bool>>;
// For a window just shown, off the interface thread: moves the pointer a pixel and back, now and then every
// 150 ms, until XWayland's pointer (read over a connection of its own) shows the move, `heard` turns true or 5 s
// pass. Once XWayland showed it, `heard` is set and `known` runs on the interface thread: X's pointer place is
// the pointer's from then on, although no move may have reached the window (one XWayland saw at the place it
// already knew). sway says nothing when it maps an override-redirect surface, and on a busy machine that comes
// well after the window painted. Does nothing outside a sway session.
void resendPointerPositionUntilHeard(PointerHeard heard, std::function<void()> known);

// While it lives, sway draws no pointer image: it sets the shortest hiding timeout and waits for it to pass
// (sway tells nothing when the image goes). Destroyed, it puts back the configuration's timeouts, which shows
// the image again at once. Holders on several threads share one hiding.
class SwayPointerHidden {
 public:
  // None outside sway or when sway refused; then the pointer stays as it was.
  static std::unique_ptr<SwayPointerHidden> hide();
  ~SwayPointerHidden();
  SwayPointerHidden(const SwayPointerHidden&) = delete;
  SwayPointerHidden& operator=(const SwayPointerHidden&) = delete;

  // The commands that put `timeouts` back: every seat first, then the named ones, which the wildcard overrode.
  static QString restoreCommands(const std::map<QString, int>& timeouts);

 private:
  SwayPointerHidden() = default;
};

}  // namespace pictavo::wayland
