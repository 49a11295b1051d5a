#include "capture/engine/recording/x11_recording_input.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/recording/events/recording_cursor_tracker.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/x11/desktop_coordinates.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QThreadPool>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pictavo {
namespace {

template <typename T>
struct InputReplyFree {
  void operator()(T* reply) const { std::free(reply); }
};
template <typename T>
using InputReply = std::unique_ptr<T, InputReplyFree<T>>;

xcb_window_t inputRootOf(xcb_connection_t* c, int screenNumber) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; it.rem > 0 && i < screenNumber; ++i) xcb_screen_next(&it);
  return it.rem > 0 ? it.data->root : XCB_NONE;
}

std::optional<QPoint> inputPointerOf(xcb_connection_t* c, xcb_window_t root) {
  InputReply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
  if (!reply) return std::nullopt;
  return QPoint(reply->root_x, reply->root_y);
}

double inputPrimaryScale(const x11::DesktopCoordinates& coordinates) {
  for (const auto& screen : coordinates.screens()) {
    if (screen.monitor.primary) return screen.scale;
  }
  return coordinates.screens().empty() ? 1.0 : coordinates.screens().front().scale;
}

}  // namespace

// One X connection for pointer samples (on the queue) and cursor images (on the main thread). No events are
// selected on it, so the two threads only ever wait for their own replies.
class SystemRecordingInput::Connection {
 public:
  Connection() {
    int screenNumber = 0;
    c_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c_)) return;
    root_ = inputRootOf(c_, screenNumber);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; it.rem > 0 && i < screenNumber; ++i) xcb_screen_next(&it);
    if (it.rem > 0) rootSize_ = QSize(it.data->width_in_pixels, it.data->height_in_pixels);
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c_, &xcb_xfixes_id);
    if (fixes && fixes->present) {
      InputReply<xcb_xfixes_query_version_reply_t> version(
          xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 4, 0), nullptr));
      fixes_ = version && version->major_version >= 2;  // cursor names came with version 2
    }
  }
  ~Connection() { xcb_disconnect(c_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool usable() const { return root_ != XCB_NONE && !xcb_connection_has_error(c_); }
  QSize rootSize() const { return rootSize_; }

  std::optional<QPoint> pointer() { return usable() ? inputPointerOf(c_, root_) : std::nullopt; }

  // The cursor the server shows now; none when it cannot be read.
  std::optional<RecordingCursorShape::Cursor> cursor(double scale) {
    if (!fixes_ || !usable()) return std::nullopt;
    InputReply<xcb_xfixes_get_cursor_image_and_name_reply_t> reply(xcb_xfixes_get_cursor_image_and_name_reply(
        c_, xcb_xfixes_get_cursor_image_and_name(c_), nullptr));
    if (!reply || reply->width == 0 || reply->height == 0) return std::nullopt;
    const int width = reply->width;
    const int height = reply->height;
    const std::int64_t length = xcb_xfixes_get_cursor_image_and_name_cursor_image_length(reply.get());
    if (length < std::int64_t(width) * height) return std::nullopt;
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_and_name_cursor_image(reply.get());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), pixels + std::size_t(y) * width, width * 4);
    const char* name = xcb_xfixes_get_cursor_image_and_name_name(reply.get());
    const int nameLength = xcb_xfixes_get_cursor_image_and_name_name_length(reply.get());
    return RecordingCursorShape::Cursor{.image = std::move(image),
                                        .scale = scale,
                                        .hotspot = QPointF(reply->xhot / scale, reply->yhot / scale),
                                        .name = QString::fromLatin1(name, nameLength)};
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  QSize rootSize_;
  bool fixes_ = false;
};

// State of one run's cursor poll, on the main thread; `active` is cleared by stop() from any thread.
struct SystemRecordingInput::ShapePoll {
  std::atomic<bool> active{true};
  bool polling = false;
};

// State of the pointer sampler. `generation` tells a run's samples that they are stale; `last` is touched only
// on the queue.
struct SystemRecordingInput::Sampling {
  std::atomic<std::uint64_t> generation{0};
  std::optional<QPointF> last;
};

// Raw button events (XInput 2.1 or later) on the root window, read on a thread of its own with its own
// connection: raw events reach every client that asks, whatever window or grab takes the press.
class SystemRecordingInput::ButtonMonitor {
 public:
  static std::unique_ptr<ButtonMonitor> start(Handler handler, x11::DesktopCoordinates coordinates,
                                              std::chrono::milliseconds doubleClickInterval) {
    std::unique_ptr<ButtonMonitor> monitor(
        new ButtonMonitor(std::move(handler), std::move(coordinates), doubleClickInterval));
    if (!monitor->listen()) return nullptr;
    monitor->thread_ = std::thread([m = monitor.get()] { m->run(); });
    return monitor;
  }

  ~ButtonMonitor() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
      thread_.join();
    }
    if (wake_ >= 0) ::close(wake_);
    if (c_) xcb_disconnect(c_);
  }
  ButtonMonitor(const ButtonMonitor&) = delete;
  ButtonMonitor& operator=(const ButtonMonitor&) = delete;

 private:
  ButtonMonitor(Handler handler, x11::DesktopCoordinates coordinates, std::chrono::milliseconds interval)
      : handler_(std::move(handler)), coordinates_(std::move(coordinates)), clicks_(interval) {}

  bool listen() {
    int screenNumber = 0;
    c_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c_)) return false;
    root_ = inputRootOf(c_, screenNumber);
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c_, &xcb_input_id);
    if (root_ == XCB_NONE || !input || !input->present) return false;
    opcode_ = input->major_opcode;
    InputReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr));
    // Before 2.1, raw events went only to a client holding a grab.
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1)) {
      return false;
    }
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    // Checked, so that a press right after start() is already seen.
    const xcb_void_cookie_t selected = xcb_input_xi_select_events_checked(c_, root_, 1, &mask.head);
    if (xcb_generic_error_t* error = xcb_request_check(c_, selected)) {
      std::free(error);
      return false;
    }
    // Raw events carry the device's button, before the pointer mapping that left-handed set-ups change.
    InputReply<xcb_get_pointer_mapping_reply_t> mapping(
        xcb_get_pointer_mapping_reply(c_, xcb_get_pointer_mapping(c_), nullptr));
    if (mapping) {
      const std::uint8_t* map = xcb_get_pointer_mapping_map(mapping.get());
      buttonMap_.assign(map, map + xcb_get_pointer_mapping_map_length(mapping.get()));
    }
    InputReply<xcb_intern_atom_reply_t> pid(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 11, "_NET_WM_PID"), nullptr));
    if (pid) pidAtom_ = pid->atom;
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wake_ >= 0;
  }

  void run() {
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        dispatch(event);
        std::free(event);
      }
      if (xcb_connection_has_error(c_)) return;
      pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) return;
    }
  }

  void dispatch(const xcb_generic_event_t* event) {
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != opcode_) return;
    if (generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS && generic->event_type != XCB_INPUT_RAW_BUTTON_RELEASE) {
      return;
    }
    const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
    const std::uint32_t logical =
        raw->detail >= 1 && raw->detail <= buttonMap_.size() ? buttonMap_[raw->detail - 1] : raw->detail;
    const auto button = SystemRecordingInput::button(logical);
    if (!button) return;
    if (generic->event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
      // The release of a press on one of our windows is ours too.
      if (ownPresses_.erase(logical) == 0) handler_(RecordingInputEvent{RecordingInputEvent::Up{*button}});
      return;
    }
    // Raw events carry no position: the pointer's, as the press is handled, like the moves.
    InputReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr));
    if (!pointer) return;
    // Presses on the application's own windows (the recording controls) are not the user's input to record.
    if (isOwnWindow(pointer->child)) {
      ownPresses_.insert(logical);
      return;
    }
    ownPresses_.erase(logical);
    const QPoint pixel(pointer->root_x, pointer->root_y);
    const int count = clicks_.press(logical, pixel, raw->time);
    handler_(RecordingInputEvent{RecordingInputEvent::Down{*button, coordinates_.toPoints(pixel), count}});
  }

  std::optional<std::uint32_t> pidOf(xcb_window_t window) {
    InputReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  }

  // A top-level window of this process: its _NET_WM_PID, or that of the client inside a window manager's frame
  // (a child or grandchild of the frame, depending on the window manager).
  bool isOwnWindow(xcb_window_t topLevel) {
    if (topLevel == XCB_NONE || pidAtom_ == XCB_NONE) return false;
    const std::uint32_t self = std::uint32_t(::getpid());
    std::vector<xcb_window_t> level{topLevel};
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
      std::vector<xcb_window_t> next;
      for (xcb_window_t window : level) {
        if (pidOf(window) == self) return true;
        InputReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
      }
      if (next.size() > 64) break;  // not a frame: an application's own window tree
      level = std::move(next);
    }
    return false;
  }

  Handler handler_;
  x11::DesktopCoordinates coordinates_;
  ClickCounter clicks_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  std::uint8_t opcode_ = 0;
  std::vector<std::uint8_t> buttonMap_;
  xcb_atom_t pidAtom_ = XCB_NONE;
  std::set<std::uint32_t> ownPresses_;  // buttons pressed on our own windows, not yet released
  int wake_ = -1;
  std::thread thread_;
};

std::optional<RecordingEvents::MouseButton> SystemRecordingInput::button(std::uint32_t xButton) {
  using B = RecordingEvents::MouseButton;
  switch (xButton) {
    case 0: return std::nullopt;
    case 1: return B::left;
    case 3: return B::right;
    case 4: case 5: case 6: case 7: return std::nullopt;  // wheel steps
    default: return B::other;
  }
}

int SystemRecordingInput::ClickCounter::press(std::uint32_t xButton, QPoint pixel, std::uint32_t time) {
  const std::uint32_t since = time - time_;  // server time wraps after 49 days
  const bool continues = button_ == xButton && count_ > 0 && std::chrono::milliseconds(since) < interval_ &&
                         std::abs(pixel.x() - pixel_.x()) <= distance_ &&
                         std::abs(pixel.y() - pixel_.y()) <= distance_;
  count_ = continues ? count_ + 1 : 1;
  button_ = xButton;
  pixel_ = pixel;
  time_ = time;
  return count_;
}

SystemRecordingInput::SystemRecordingInput(x11::DisplayServer* server)
    : server_(server),
      sampling_(std::make_shared<Sampling>()),
      queue_(std::make_unique<DispatchQueue>(QStringLiteral("Orbeni.RecordingInput"))) {
  // The theme's standard cursors are read from disk once; do it now, off the main thread, rather than at the
  // first unnamed cursor of a recording.
  static std::once_flag warmed;
  std::call_once(warmed, [] { QThreadPool::globalInstance()->start([] { RecordingCursorShape::standards(); }); });
}

SystemRecordingInput::~SystemRecordingInput() {
  stop();
  queue_.reset();
}

void SystemRecordingInput::start(Handler handler) {
  stop();
  if (!connection_ || !connection_->usable()) {
    auto opened = std::make_shared<Connection>();
    connection_ = opened->usable() ? opened : nullptr;
  }
  if (!connection_) return;  // no display: nothing to watch

  x11::DisplayServer* server = server_ ? server_ : CapturePlatform::displayServer();
  x11::DesktopCoordinates coordinates = server ? x11::DesktopCoordinates::current(*server) : x11::DesktopCoordinates();
  if (coordinates.screens().empty()) {
    const x11::Monitor root{
        .id = 0, .name = QString(), .geometry = QRect(QPoint(), connection_->rootSize()), .primary = true};
    coordinates = x11::DesktopCoordinates({{root, 1.0}});
  }

  // Pointer samples: at once, then every interval, on the queue.
  const std::uint64_t generation = ++sampling_->generation;
  struct Run {
    Handler handler;
    x11::DesktopCoordinates coordinates;
    std::shared_ptr<Connection> connection;
    std::shared_ptr<Sampling> sampling;
    std::uint64_t generation;
    DispatchQueue* queue;
  };
  auto run = std::make_shared<const Run>(Run{handler, coordinates, connection_, sampling_, generation, queue_.get()});
  struct Sampler {
    static void sample(const std::shared_ptr<const Run>& run, DispatchQueue::Clock::time_point due) {
      Sampling& state = *run->sampling;
      if (state.generation.load() != run->generation) return;
      if (const auto pixel = run->connection->pointer()) {
        const QPointF point = run->coordinates.toPoints(*pixel);
        // Exact: a move of any size is a move.
        if (!state.last || state.last->x() != point.x() || state.last->y() != point.y()) {
          state.last = point;
          run->handler(RecordingInputEvent{RecordingInputEvent::Move{point}});
        }
      }
      const auto now = DispatchQueue::Clock::now();
      auto next = due + pointerInterval;
      if (next < now) next = now;  // fell behind: no burst of catch-up samples
      const auto delay = std::chrono::ceil<std::chrono::milliseconds>(next - now);
      run->queue->asyncAfter(delay, [run, next] { sample(run, next); });
    }
  };
  queue_->async([run] { Sampler::sample(run, DispatchQueue::Clock::now()); });

  // Cursor images: a fresh tracker per run, polled at once and then every 0.1 s on the main thread.
  tracker_ = std::make_shared<RecordingCursorTracker>();
  shapeTimer_ = new QTimer();
  shapeTimer_->setInterval(shapeInterval);
  const double scale = inputPrimaryScale(coordinates);
  shapePoll_ = std::make_shared<ShapePoll>();
  auto poll = [handler, tracker = tracker_, connection = connection_, scale, state = shapePoll_] {
    if (!state->active.load()) return;
    state->polling = true;
    if (auto event = tracker->update(connection->cursor(scale))) handler(*event);
    state->polling = false;
  };
  QObject::connect(shapeTimer_, &QTimer::timeout, poll);
  shapeTimer_->start();
  poll();

  // Buttons: the desktop's double-click interval is read here, on the main thread.
  std::chrono::milliseconds interval(400);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    interval = std::chrono::milliseconds(app->styleHints()->mouseDoubleClickInterval());
  }
  monitor_ = ButtonMonitor::start(handler, coordinates, interval);
}

void SystemRecordingInput::stop() {
  ++sampling_->generation;
  queue_->async([sampling = sampling_] { sampling->last.reset(); });
  if (shapePoll_) shapePoll_->active = false;
  if (shapeTimer_) {
    // The timer lives on the main thread. From inside its own poll (a handler that stops the input), or when
    // the input goes away on another thread, it is deleted later there; it polls no more either way.
    if (MainQueue::isMainThread() && !shapePoll_->polling) {
      delete shapeTimer_;
    } else {
      shapeTimer_->deleteLater();
    }
    shapeTimer_ = nullptr;
  }
  shapePoll_.reset();
  tracker_.reset();
  monitor_.reset();
}

}  // namespace pictavo
