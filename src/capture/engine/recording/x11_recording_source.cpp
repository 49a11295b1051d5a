#include "capture/engine/recording/x11_recording_source.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/content_filter.h"
#include "capture/engine/recording/recording_latency.h"
#include "capture/engine/recording/recording_source_support.h"
#include "capture/engine/recording/recording_stage_times.h"
#include "capture/engine/recording/x11_shm_screen_grab.h"
#include "capture/engine/screen_capture_source.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/unrecorded_windows.h"
#include "platform/dispatch/dispatch_queue.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <poll.h>
#include <unistd.h>

namespace pictavo {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Tells whether the screen may have changed since the last look: XDamage on the root window, and with the
// pointer drawn, its position and XFixes cursor-shape changes. Without the extensions every look says yes.
class GrabChangeWatch {
 public:
  GrabChangeWatch() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c_, &xcb_xfixes_id);
    if (!damage || !damage->present || !fixes || !fixes->present) return;
    std::free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
    std::free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 4, 0), nullptr));
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    cursorEvent_ = fixes->first_event + XCB_XFIXES_CURSOR_NOTIFY;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    damage_ = xcb_generate_id(c_);
    xcb_damage_create(c_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_xfixes_select_cursor_input(c_, root_, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    xcb_flush(c_);
    usable_ = !xcb_connection_has_error(c_);
  }
  ~GrabChangeWatch() { xcb_disconnect(c_); }
  GrabChangeWatch(const GrabChangeWatch&) = delete;
  GrabChangeWatch& operator=(const GrabChangeWatch&) = delete;

  xcb_connection_t* connection() const { return c_; }
  xcb_damage_damage_t damage() const { return usable_ ? damage_ : 0; }
  QRect screen() const {
    if (xcb_connection_has_error(c_)) return {};
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    return {0, 0, s->width_in_pixels, s->height_in_pixels};
  }

  // `empties` false: the caller empties the damage itself, in the flight of the grab on this connection.
  bool changed(bool pointer, bool empties = true) {
    if (!usable_) return true;
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      const std::uint8_t type = event->response_type & 0x7f;
      any |= type == damageEvent_ || (pointer && type == cursorEvent_);
      std::free(event);
    }
    if (any && empties) {
      // Emptied with a round trip, so a change after this point reports again and one before it is in the
      // grab that follows.
      xcb_damage_subtract(c_, damage_, XCB_NONE, XCB_NONE);
      std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    if (pointer) {
      if (auto* p = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr)) {
        const QPoint at(p->root_x, p->root_y);
        std::free(p);
        any |= at != pointerAt_;
        pointerAt_ = at;
      }
    }
    if (xcb_connection_has_error(c_)) usable_ = false;
    return any || !usable_;
  }

  // Waits up to `limit` for something from the server; whether it came.
  bool waitForEvent(std::chrono::nanoseconds limit) {
    if (!usable_) return false;
    pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
    const timespec timeout{time_t(limit.count() / 1'000'000'000), long(limit.count() % 1'000'000'000)};
    return ::ppoll(&fd, 1, &timeout, nullptr) > 0;
  }

 private:
  xcb_connection_t* c_;
  bool usable_ = false;
  xcb_window_t root_ = 0;
  xcb_damage_damage_t damage_ = 0;
  std::uint8_t damageEvent_ = 0;
  std::uint8_t cursorEvent_ = 0;
  QPoint pointerAt_{-1, -1};
};

constexpr auto kContentRefresh = std::chrono::seconds(1);
// How far into its slot a change still counts for it: the writer rounds a picture's time to the nearest slot.
constexpr double kLateChangeShare = 0.4;
// Grabs failing this long end the stream with an error.
constexpr auto kFailingGrabLimit = std::chrono::seconds(2);

}  // namespace

// The grab loop of one start, on a thread of its own until destroyed.
class X11RecordingSource::Capture {
 public:
  struct Settings {
    display::DisplayServer* server = nullptr;
    ContentLoader loadContent;
    ContentFilter filter;
    std::vector<std::uint32_t> leftOut;
    // The windows the start asked to leave out, whether or not the content listed them yet.
    std::vector<std::uint32_t> excluded;
    std::uint32_t displayID = 0;
    QRect rect;
    int framesPerSecond = 30;
    bool showsCursor = false;
    DispatchQueue* queue = nullptr;
    Output output;
    Failure failure;
  };

  explicit Capture(Settings settings) : s_(std::move(settings)) {
    thread_ = std::thread([this] { run(); });
    if (s_.loadContent) refresher_ = std::thread([this] { refresh(); });
  }
  ~Capture() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (refresher_.joinable()) refresher_.join();
  }

  void setRect(const QRect& rect) {
    std::lock_guard lock(mutex_);
    s_.rect = rect;
    rectChanged_ = true;
  }

 private:
  void run() {
    GrabChangeWatch watch;
    // Besides those in flight: the writer's held picture and the one being grabbed.
    ShmScreenGrab direct(watch.connection(), watch.damage(), kFramesInFlight + 2);
    const QRect screen = watch.screen();
    auto inFlight = std::make_shared<std::atomic<int>>(0);
    const auto interval = std::chrono::nanoseconds(1'000'000'000 / std::max(s_.framesPerSecond, 1));
    auto next = SteadyClock::now();
    std::optional<SteadyClock::time_point> failingSince;
    bool delivered = false;
    std::vector<std::uint32_t> unrecorded;
    std::optional<std::uint64_t> unrecordedGeneration;
    // The filter's windows, those the start named and every window of ours that no recording shows, read anew
    // for each picture so that a notice shown now is left out of its first frame.
    const auto withUnrecorded = [&](std::vector<std::uint32_t> windows) {
      const std::uint64_t generation = UnrecordedWindows::generation();
      if (generation != unrecordedGeneration) {
        unrecorded = UnrecordedWindows::list();
        unrecordedGeneration = generation;
      }
      for (const auto* list : {&s_.excluded, &unrecorded}) {
        for (std::uint32_t window : *list)
          if (std::ranges::find(windows, window) == windows.end()) windows.push_back(window);
      }
      return windows;
    };
    while (true) {
      QRect rect;
      bool rectChanged = false;
      std::vector<std::uint32_t> leftOut;
      {
        std::unique_lock lock(mutex_);
        if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
        rect = s_.rect;
        rectChanged = std::exchange(rectChanged_, false);
        leftOut = s_.leftOut;
      }
      leftOut = withUnrecorded(std::move(leftOut));
      const auto now = SteadyClock::now();
      // A slow grab skips the slots it missed rather than catching up with a burst.
      while (next <= now) next += interval;
      const auto slot = next - interval;
      // The writer is behind: the slot is skipped with the change still reported, so memory stays bounded and
      // the newest picture is taken once the writer catches up.
      if (inFlight->load() >= kFramesInFlight) continue;
      // Grabbed in place with the damage emptied in the same flight.
      direct.setLeftOut(leftOut);
      // Segments all kept by a consumer that holds on to pictures: the composing grab allocates instead.
      const bool inPlace = direct.usable() && direct.hasFreeSegment() && screen.contains(rect);
      bool changed = watch.changed(s_.showsCursor, !inPlace);
      // A change that comes early in the slot is still this slot's. Waiting for it costs nothing on a still
      // screen, and keeps a screen that changes about once a slot from losing the slots its changes just missed.
      const auto lateChangeLimit =
          slot + std::chrono::duration_cast<SteadyClock::duration>(interval * kLateChangeShare);
      while (!changed && !rectChanged && delivered) {
        const auto left = lateChangeLimit - SteadyClock::now();
        if (left <= SteadyClock::duration::zero() || !watch.waitForEvent(left)) break;
        changed = watch.changed(s_.showsCursor, !inPlace);
      }
      if (!changed && !rectChanged && delivered) continue;
      const MediaTime at = MediaTime::now();
      std::optional<QImage> image;
      {
        RecordingStageTimes::Scope timing(RecordingStageTimes::Stage::grab);
        // Where a window to leave out shows, the display server paints over it in place what lies beneath.
        if (inPlace) {
          image = direct.grab(rect, changed, s_.showsCursor);
        }
        // A window of ours that came or went during the grab: grabbed again without it.
        if (image && UnrecordedWindows::generation() != unrecordedGeneration) {
          image.reset();
          leftOut = withUnrecorded(std::move(leftOut));
        }
        // A frame with the desktop's flat colour (or black) where our controls stand over a desktop with no
        // published picture beats a recording without frames.
        if (!image) image = s_.server->grabScreen(rect, leftOut, s_.showsCursor, display::BareDesktop::flat);
      }
      if (!image) {
        if (!failingSince) failingSince = now;
        const bool displayGone = std::ranges::none_of(
            s_.server->monitors(), [&](const display::Monitor& m) { return m.id == s_.displayID; });
        if (displayGone || now - *failingSince >= kFailingGrabLimit) {
          report(displayGone ? ScreenRecorderError::displayUnavailable()
                             : ScreenRecorderError::writer(
                                   L10n::localized(QStringLiteral("The screen can't be recorded."))));
          return;
        }
        continue;
      }
      failingSince.reset();
      delivered = true;
      inFlight->fetch_add(1);
      const std::shared_ptr<void> taken(nullptr, [inFlight](void*) { inFlight->fetch_sub(1); });
      s_.queue->async([output = s_.output, sample = VideoSample{std::move(*image), at}, queued = SteadyClock::now(),
                       taken] {
        RecordingStageTimes::add(RecordingStageTimes::Stage::queueWait, SteadyClock::now() - queued);
        output(sample);
      });
    }
  }

  // Windows opened since the start follow the filter's rules. Reading every window takes many round trips,
  // so it runs beside the grabs rather than between two of them.
  void refresh() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kContentRefresh, [this] { return stopping_; })) {
      lock.unlock();
      std::optional<ShareableContent> content = s_.loadContent();
      std::optional<std::vector<std::uint32_t>> leftOut;
      if (content) leftOut = s_.filter.leftOut(content->windows);
      lock.lock();
      if (leftOut) s_.leftOut = std::move(*leftOut);
    }
  }

  void report(const ScreenRecorderError& error) {
    std::lock_guard lock(mutex_);
    if (stopping_ || !s_.failure) return;
    s_.queue->async([failure = s_.failure, error] { failure(error); });
  }

  Settings s_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool rectChanged_ = false;
  std::thread thread_;
  std::thread refresher_;
};

X11RecordingSource::X11RecordingSource(display::DisplayServer* server, ContentLoader loadContent)
    : DisplayRecordingSource(server), loadContent_(std::move(loadContent)) {
  if (!loadContent_) {
    loadContent_ = [this]() -> std::optional<ShareableContent> {
      display::DisplayServer* s = this->server();
      return s ? ShareableContent::load(*s, false) : std::nullopt;
    };
  }
}

X11RecordingSource::~X11RecordingSource() {
  lifecycle_->sync([this] { destroying_ = true; });
  // Runs what was queued (each start answers `cancelled`), drops delayed re-tries, joins.
  lifecycle_.reset();
  tearDown();
}


QRect X11RecordingSource::pixelRect(const ShareableContent::Display& display, const QRectF& rect) {
  const double s = display.scale;
  const QRect pixels(qRound(display.pixels.x() + rect.x() * s), qRound(display.pixels.y() + rect.y() * s),
                     qRound(rect.width() * s), qRound(rect.height() * s));
  return pixels.intersected(display.pixels);
}

void X11RecordingSource::start(const RecordingCaptureRequest& request, DispatchQueue* queue, Output output,
                               Failure failure, Completion completion) {
  beginStart(request, queue, std::move(output), std::move(failure), std::move(completion),
             [this](std::shared_ptr<PendingStart> pending) { load(std::move(pending), 0); });
}

void X11RecordingSource::load(std::shared_ptr<PendingStart> pending, int attempt) {
  std::optional<ShareableContent> content = loadContent_();
  const RecordingCaptureRequest& r = pending->request;
  bool keep = !r.windowID || !content || attempt > 3;
  if (!keep) {
    const auto list = ScreenCaptureSource::windowList(*content);
    display::DisplayServer* s = server();
    // A window just opened may not be listed yet: wait for it while the display server knows it.
    keep = ScreenCaptureSource::isListedWithOwner(*r.windowID, list, ScreenCaptureSource::applicationSet(*content)) ||
           !s || !ScreenCaptureSource::windowServerEntry(*s, *r.windowID);
  }
  if (keep) return contentArrived(std::move(pending), std::move(content));
  lifecycle_->asyncAfter(std::chrono::milliseconds(200), [this, pending, attempt, content]() mutable {
    if (isCurrent(*pending)) return load(std::move(pending), attempt + 1);
    contentArrived(std::move(pending), std::move(content));
  });
}

void X11RecordingSource::contentArrived(std::shared_ptr<PendingStart> pending,
                                        std::optional<ShareableContent> content) {
  RecordingLatency::mark(RecordingLatency::Run::start, "content");
  if (!isCurrent(*pending)) return pending->finish(ScreenRecorderError::cancelled());
  const RecordingCaptureRequest& r = pending->request;
  display::DisplayServer* s = server();
  const ShareableContent::Display* display = content && s ? content->display(r.displayID) : nullptr;
  const QRect rect = display ? pixelRect(*display, sourceRect_) : QRect();
  if (!display || rect.isEmpty()) return pending->finish(ScreenRecorderError::displayUnavailable());

  auto audio = openAudio(r, sampleQueue_, output_, failure_);
  if (!audio) return pending->finish(audio.error());

  Capture::Settings settings;
  settings.server = s;
  settings.loadContent = [s] { return ShareableContent::load(*s, true); };
  settings.filter = ScreenCaptureSource::recordingFilter(*content, *display, r.windowID, r.excludedWindows,
                                                         r.options.hidesDesktopIcons, ::getpid(), s);
  settings.leftOut = settings.filter.leftOut(content->windows);
  settings.excluded = r.excludedWindows;
  settings.displayID = r.displayID;
  settings.rect = rect;
  settings.framesPerSecond = r.options.framesPerSecond;
  settings.showsCursor = r.options.capturesPointer();
  settings.queue = sampleQueue_;
  settings.output = output_;
  settings.failure = failure_;
  display_ = *display;
  capture_ = std::make_unique<Capture>(std::move(settings));
  audio_ = std::move(*audio);
  RecordingLatency::mark(RecordingLatency::Run::start, "stream");
  pending->finish(std::nullopt);
}

void X11RecordingSource::sourceRectChanged() {
  if (capture_ && display_) capture_->setRect(pixelRect(*display_, sourceRect_));
}

void X11RecordingSource::releaseCapture() {
  capture_.reset();
  display_.reset();
}

}  // namespace pictavo
