#include "capture/engine/recording/x11_recording_input.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/recording/events/recording_cursor_tracker.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/x11/raw_input_reader.h"
#include "platform/x11/xcb_reply.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QThreadPool>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>


namespace pictavo {
namespace {

using x11::Reply;

xcb_window_t inputRootOf(xcb_connection_t* c, int screenNumber) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; it.rem > 0 && i < screenNumber; ++i) xcb_screen_next(&it);
  return it.rem > 0 ? it.data->root : XCB_NONE;
}

std::optional<QPoint> inputPointerOf(xcb_connection_t* c, xcb_window_t root) {
  Reply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
  if (!reply) return std::nullopt;
  return QPoint(reply->root_x, reply->root_y);
}

double inputPrimaryScale(const display::DesktopCoordinates& coordinates) {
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
      Reply<xcb_xfixes_query_version_reply_t> version(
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
    Reply<xcb_xfixes_get_cursor_image_and_name_reply_t> reply(xcb_xfixes_get_cursor_image_and_name_reply(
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

// The session's raw button events, from the process's one reader: presses become downs with their click
// count, presses on our own windows (the recording controls) are left out together with their releases.
class SystemRecordingInput::ButtonMonitor {
 public:
  static std::unique_ptr<ButtonMonitor> start(Handler handler, display::DesktopCoordinates coordinates,
                                              std::chrono::milliseconds doubleClickInterval) {
    auto state = std::make_shared<State>(std::move(handler), std::move(coordinates), doubleClickInterval);
    auto subscription = x11::RawInputReader::subscribe(
        [state](const x11::RawInputReader::Button& event) { state->take(event); });
    if (!subscription) return nullptr;
    return std::unique_ptr<ButtonMonitor>(new ButtonMonitor(std::move(subscription)));
  }

 private:
  // Touched only on the reader's thread.
  struct State {
    State(Handler h, display::DesktopCoordinates c, std::chrono::milliseconds interval)
        : handler(std::move(h)), coordinates(std::move(c)), clicks(interval) {}

    void take(const x11::RawInputReader::Button& event) {
      const auto button = SystemRecordingInput::button(event.button);
      if (!button) return;
      if (!event.pressed) {
        if (ownPresses.erase(event.button) == 0) handler(RecordingInputEvent{RecordingInputEvent::Up{*button}});
        return;
      }
      if (event.onOwnWindow) {
        ownPresses.insert(event.button);
        return;
      }
      ownPresses.erase(event.button);
      const int count = clicks.press(event.button, event.pixel, event.time);
      handler(RecordingInputEvent{RecordingInputEvent::Down{*button, coordinates.toPoints(event.pixel), count}});
    }

    Handler handler;
    display::DesktopCoordinates coordinates;
    ClickCounter clicks;
    std::set<std::uint32_t> ownPresses;  // buttons pressed on our own windows, not yet released
  };

  explicit ButtonMonitor(x11::RawInputReader::Subscription subscription) : subscription_(std::move(subscription)) {}

  x11::RawInputReader::Subscription subscription_;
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

SystemRecordingInput::SystemRecordingInput(display::DisplayServer* server)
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

  display::DisplayServer* server = server_ ? server_ : CapturePlatform::displayServer();
  display::DesktopCoordinates coordinates = server ? display::DesktopCoordinates::current(*server) : display::DesktopCoordinates();
  if (coordinates.screens().empty()) {
    const display::Monitor root{
        .id = 0, .name = QString(), .geometry = QRect(QPoint(), connection_->rootSize()), .primary = true};
    coordinates = display::DesktopCoordinates({{root, 1.0}});
  }

  // Pointer samples: at once, then every interval, on the queue.
  const std::uint64_t generation = ++sampling_->generation;
  struct Run {
    Handler handler;
    display::DesktopCoordinates coordinates;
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
