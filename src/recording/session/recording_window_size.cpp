#include "recording/session/recording_window_size.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/screen_geometry.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/x11/xcb_reply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace pictavo::RecordingWindowSize {
namespace {

// The one connection the resize requests and size hints go through; main thread.
struct WindowSizeConnection {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ~WindowSizeConnection() { xcb_disconnect(c); }
  bool ok() const { return xcb_connection_has_error(c) == 0; }
  xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
  xcb_atom_t atom(const char* name) const { return x11::internAtom(c, name); }
};

// Opened on first use and again after it broke.
WindowSizeConnection* windowSizeConnection() {
  static std::unique_ptr<WindowSizeConnection> shared;
  if (!shared || !shared->ok()) shared = std::make_unique<WindowSizeConnection>();
  return shared->ok() ? shared.get() : nullptr;
}

// WM_NORMAL_HINTS with equal minimum and maximum sizes: the application pins its size.
bool windowSizePinned(const WindowSizeConnection& x, xcb_window_t window) {
  const auto reply = x11::takeReply(xcb_get_property_reply(
      x.c, xcb_get_property(x.c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 9 * 4) return false;
  const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  constexpr std::uint32_t minimumSize = 1u << 4;
  constexpr std::uint32_t maximumSize = 1u << 5;
  if ((hints[0] & minimumSize) == 0 || (hints[0] & maximumSize) == 0) return false;
  return hints[5] == hints[7] && hints[6] == hints[8];
}

struct WindowSizeLookup {
  display::TopLevelWindow window;
  display::DesktopCoordinates coordinates;
};

// The one window, asked of the display server by itself.
std::optional<WindowSizeLookup> windowSizeLookup(std::uint32_t windowID) {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return std::nullopt;
  const auto found = server->window(windowID);
  if (!found || found->frameGeometry.isEmpty()) return std::nullopt;
  return WindowSizeLookup{*found, display::DesktopCoordinates::current(*server)};
}

// Window-server coordinates (top-left origin) to global points (bottom-left origin) and back: one flip.
QRectF windowSizeFlip(const QRectF& rect, const display::DesktopCoordinates& coordinates) {
  return ScreenGeometry::flipped(rect, coordinates.primaryHeight());
}

bool windowSizeClose(double a, double b) { return std::abs(a - b) < 1; }

// One resize being read back: what the window was and where it should go.
struct WindowSizeReadBack {
  std::uint32_t windowID = 0;
  WindowSizeLookup before;
  QRect target;
  QSizeF planned;
  int ticksLeft = 0;
  Completion done;
};

void judgeResize(const WindowSizeReadBack& run, const std::optional<WindowSizeLookup>& after) {
  if (!after) return run.done(std::unexpected(Failure::notFound));
  const QRectF frame = windowSizeFlip(after->coordinates.toPoints(after->window.frameGeometry), after->coordinates);
  const QRectF old = run.before.coordinates.toPoints(run.before.window.frameGeometry);
  const bool resized = !windowSizeClose(frame.width(), old.width()) || !windowSizeClose(frame.height(), old.height());
  if (!resized && !isSize(frame, run.planned)) return run.done(std::unexpected(Failure::fixedSize));
  run.done(frame);
}

// Reads the window once a tick until its frame settles on the plan or the read-back time is up.
void readResizeBack(std::shared_ptr<WindowSizeReadBack> run) {
  MainQueue::asyncAfter(std::chrono::milliseconds(readBackInterval), [run] {
    const auto after = windowSizeLookup(run->windowID);
    if ((after && after->window.frameGeometry == run->target) || --run->ticksLeft <= 0) return judgeResize(*run, after);
    readResizeBack(run);
  });
}

}  // namespace

const std::vector<QSizeF>& presets() {
  static const std::vector<QSizeF> sizes{QSizeF(1280, 720), QSizeF(1920, 1080)};
  return sizes;
}

std::function<bool()>& isTrusted() {
  static std::function<bool()> trusted = [] { return true; };
  return trusted;
}

Resize& resize() {
  static Resize operation = &resizeWindow;
  return operation;
}

bool isSize(const QRectF& frame, QSizeF size) {
  return windowSizeClose(frame.width(), size.width()) && windowSizeClose(frame.height(), size.height());
}

std::optional<WindowInfo> windowInfo(std::uint32_t windowID) {
  // The owner is not part of the one-window query: the list names it.
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  const auto windows = server ? server->windows(false) : std::nullopt;
  if (!windows) return std::nullopt;
  const auto found = std::ranges::find_if(*windows, [&](const auto& w) { return w.id == windowID; });
  if (found == windows->end() || found->frameGeometry.isEmpty() || !found->pid) return std::nullopt;
  return WindowInfo{*found->pid, display::DesktopCoordinates::current(*server).toPoints(found->frameGeometry)};
}

Result plannedFrame(const QRectF& window, QSizeF size, const QRectF& visible) {
  const double w = size.width();
  const double h = size.height();
  if (!(w <= visible.width() + 0.5) || !(h <= visible.height() + 0.5)) return std::unexpected(Failure::tooLarge);
  // Points are y-up: a rectangle's bottom() is its top edge.
  const double x = std::max(visible.left(), std::min(visible.right() - w, window.left()));
  const double y = std::max(visible.top(), std::min(visible.bottom() - h, window.bottom() - h));
  return QRectF(x, y, w, h);
}

void resizeWindow(std::uint32_t windowID, QSizeF size, QRectF visibleFrame, Completion done) {
  if (!isTrusted()()) return done(std::unexpected(Failure::notAllowed));
  const auto lookup = windowSizeLookup(windowID);
  if (!lookup) return done(std::unexpected(Failure::notFound));
  const QRectF window = windowSizeFlip(lookup->coordinates.toPoints(lookup->window.frameGeometry), lookup->coordinates);
  const Result planned = plannedFrame(window, size, visibleFrame);
  if (!planned) return done(planned);
  apply(*planned, windowID, std::move(done));
}

void apply(const QRectF& planned, std::uint32_t windowID, Completion done) {
  if (!isTrusted()()) return done(std::unexpected(Failure::notAllowed));
  const auto lookup = windowSizeLookup(windowID);
  if (!lookup) return done(std::unexpected(Failure::notFound));
  WindowSizeConnection* x = windowSizeConnection();
  if (!x) return done(std::unexpected(Failure::notFound));
  if (windowSizePinned(*x, windowID)) return done(std::unexpected(Failure::fixedSize));

  const display::TopLevelWindow& before = lookup->window;
  const QRect target = lookup->coordinates.toPixels(windowSizeFlip(planned, lookup->coordinates));
  // The manager sizes the client; its decorations come on top, so they are taken off the planned frame.
  const int decorationWidth = before.frameGeometry.width() - before.geometry.width();
  const int decorationHeight = before.frameGeometry.height() - before.geometry.height();
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = windowID;
  message.type = x->atom("_NET_MOVERESIZE_WINDOW");
  // North-west gravity (the frame's corner), x, y, width and height given, sent as a pager would.
  message.data.data32[0] = 1u | (0xFu << 8) | (2u << 12);
  message.data.data32[1] = std::uint32_t(target.x());
  message.data.data32[2] = std::uint32_t(target.y());
  message.data.data32[3] = std::uint32_t(std::max(1, target.width() - decorationWidth));
  message.data.data32[4] = std::uint32_t(std::max(1, target.height() - decorationHeight));
  xcb_send_event(x->c, 0, x->root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(x->c);

  auto run = std::make_shared<WindowSizeReadBack>();
  run->windowID = windowID;
  run->before = *lookup;
  run->target = target;
  run->planned = planned.size();
  run->ticksLeft = readBackMilliseconds / readBackInterval;
  run->done = std::move(done);
  readResizeBack(std::move(run));
}

}  // namespace pictavo::RecordingWindowSize
