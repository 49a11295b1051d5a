#include "capture/engine/recording/portal_recording_source.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/recording/recording_latency.h"
#include "capture/engine/recording/recording_source_support.h"
#include "capture/engine/recording/recording_stage_times.h"
#include "foundation/l10n/l10n.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/wayland/pipewire_stream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <unistd.h>

namespace pictavo {
namespace {

using SteadyClock = std::chrono::steady_clock;
using wayland::ScreenCastPortal;

QString screenCannotBeRecorded() { return L10n::localized(QStringLiteral("The screen can't be recorded.")); }

ScreenRecorderError startError(ScreenCastPortal::Failure failure) {
  switch (failure) {
    case ScreenCastPortal::Failure::cancelled: return ScreenRecorderError::cancelled();
    case ScreenCastPortal::Failure::timedOut:
      return ScreenRecorderError::writer(
          L10n::localized(QStringLiteral("The desktop did not answer the request to record the screen.")));
    case ScreenCastPortal::Failure::unavailable:
      return ScreenRecorderError::writer(
          L10n::localized(QStringLiteral("This desktop does not offer screen recording.")));
    case ScreenCastPortal::Failure::failed: break;
  }
  // The portal gives no reason; the one it fails for without fail is a desktop drawn in software.
  if (!wayland::hasRenderNode())
    return ScreenRecorderError::writer(L10n::localized(
        QStringLiteral("The desktop refused to record the screen: a desktop drawn without a GPU can't share the screen.")));
  return ScreenRecorderError::writer(L10n::localized(QStringLiteral("The desktop refused to record the screen.")));
}

}  // namespace

// Work from the portal's and the stream's threads reaches the lifecycle queue through here, and only while
// the source exists.
struct PortalRecordingSource::Gate {
  std::mutex mutex;
  DispatchQueue* lifecycle = nullptr;

  bool post(DispatchQueue::Work work) {
    std::lock_guard lock(mutex);
    if (!lifecycle) return false;
    lifecycle->async(std::move(work));
    return true;
  }
  void close() {
    std::lock_guard lock(mutex);
    lifecycle = nullptr;
  }
};

// The frames of one start: read from the stream's thread, paced, cut and handed to the sample queue.
class PortalRecordingSource::Capture {
 public:
  struct Settings {
    QSizeF displaySize;
    QRectF rect;
    int framesPerSecond = 30;
    DispatchQueue* queue = nullptr;
    Output output;
    std::function<void()> lost;
  };

  static std::unique_ptr<Capture> open(int fd, std::uint32_t nodeId, Settings settings, QString* error) {
    std::unique_ptr<Capture> capture(new Capture(std::move(settings)));
    wayland::PipeWireStream::Callbacks callbacks;
    callbacks.frame = [c = capture.get()](const QImage& frame) { c->frame(frame); };
    callbacks.lost = [lost = capture->s_.lost](const QString&) {
      if (lost) lost();
    };
    capture->stream_ = wayland::PipeWireStream::open(fd, nodeId, std::move(callbacks), error);
    if (!capture->stream_) return nullptr;
    return capture;
  }

  void setRect(const QRectF& rect) {
    std::lock_guard lock(mutex_);
    s_.rect = rect;
  }

 private:
  explicit Capture(Settings settings)
      : s_(std::move(settings)),
        interval_(std::chrono::nanoseconds(1'000'000'000 / std::max(s_.framesPerSecond, 1))),
        next_(SteadyClock::now()) {}

  void frame(const QImage& frame) {
    QRect cut;
    {
      std::lock_guard lock(mutex_);
      const auto now = SteadyClock::now();
      if (now < next_) return;
      // A late frame takes the slot it falls in; the slots it missed stay empty rather than catch up.
      while (next_ <= now) next_ += interval_;
      // The writer is behind: skipped, so memory stays bounded.
      if (inFlight_->load() >= kFramesInFlight) return;
      cut = framePixels(s_.displaySize, frame.size(), s_.rect);
    }
    if (cut.isEmpty()) return;
    const MediaTime at = MediaTime::now();
    QImage picture;
    {
      RecordingStageTimes::Scope timing(RecordingStageTimes::Stage::grab);
      // The writer reads 32-bit BGRX; the stream's alpha says nothing about the screen.
      switch (frame.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32: picture = frame.copy(cut); break;
        default: picture = frame.copy(cut).convertToFormat(QImage::Format_RGB32); break;
      }
      picture.reinterpretAsFormat(QImage::Format_RGB32);
    }
    if (picture.isNull()) return;
    inFlight_->fetch_add(1);
    const std::shared_ptr<void> taken(nullptr, [inFlight = inFlight_](void*) { inFlight->fetch_sub(1); });
    s_.queue->async([output = s_.output, sample = VideoSample{std::move(picture), at}, queued = SteadyClock::now(),
                     taken] {
      RecordingStageTimes::add(RecordingStageTimes::Stage::queueWait, SteadyClock::now() - queued);
      output(sample);
    });
  }

  Settings s_;
  std::mutex mutex_;
  const SteadyClock::duration interval_;
  SteadyClock::time_point next_;
  std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
  // Last, so that no frame arrives while the rest goes.
  std::unique_ptr<wayland::PipeWireStream> stream_;
};

PortalRecordingSource::PortalRecordingSource(std::shared_ptr<ScreenCastPortal> portal, display::DisplayServer* server)
    : DisplayRecordingSource(server),
      portal_(std::move(portal)),
      gate_(std::make_shared<Gate>()) {
  gate_->lifecycle = lifecycle_.get();
  if (portal_) {
    portal_->setOnClosed([gate = gate_, this] {
      gate->post([this] {
        // Only a running capture has a session of ours that the desktop can close.
        if (destroying_ || stopped_ || !capture_) return;
        reportFailure(generation_, ScreenRecorderError::writer(
                                       L10n::localized(QStringLiteral("The desktop stopped the screen recording."))));
      });
    });
  }
}

PortalRecordingSource::~PortalRecordingSource() {
  lifecycle_->sync([this] {
    destroying_ = true;
    ++generation_;
    tearDown();
  });
  gate_->close();
  // Runs what was queued (each start answers `cancelled`), then joins.
  lifecycle_.reset();
}


std::optional<ScreenCastPortal::Stream> PortalRecordingSource::streamFor(
    const std::vector<ScreenCastPortal::Stream>& streams, const display::Monitor& monitor) {
  const auto placed = std::ranges::find_if(
      streams, [&](const ScreenCastPortal::Stream& s) { return s.position == monitor.geometry.topLeft(); });
  if (placed != streams.end()) return *placed;
  if (streams.size() == 1) return streams.front();
  return std::nullopt;
}

QRect PortalRecordingSource::framePixels(const QSizeF& displaySize, const QSize& frameSize, const QRectF& rect) {
  if (displaySize.isEmpty() || frameSize.isEmpty()) return {};
  const double sx = frameSize.width() / displaySize.width();
  const double sy = frameSize.height() / displaySize.height();
  const QRect pixels(qRound(rect.x() * sx), qRound(rect.y() * sy), qRound(rect.width() * sx),
                     qRound(rect.height() * sy));
  return pixels.intersected(QRect(QPoint(0, 0), frameSize));
}

void PortalRecordingSource::start(const RecordingCaptureRequest& request, DispatchQueue* queue, Output output,
                                  Failure failure, Completion completion) {
  beginStart(request, queue, std::move(output), std::move(failure), std::move(completion),
             [this](std::shared_ptr<PendingStart> pending) { askPortal(std::move(pending)); });
}

void PortalRecordingSource::askPortal(std::shared_ptr<PendingStart> pending) {
  const RecordingCaptureRequest& r = pending->request;
  display::DisplayServer* s = server();
  std::optional<display::Monitor> monitor;
  if (s) {
    for (const display::Monitor& m : s->monitors()) {
      if (m.id == r.displayID) monitor = m;
    }
  }
  const std::optional<DisplayGeometry> geometry = displayGeometry(r.displayID);
  if (!monitor || !geometry) return pending->finish(ScreenRecorderError::displayUnavailable());
  if (!portal_) {
    return pending->finish(ScreenRecorderError::writer(L10n::notAvailable(QStringLiteral("Screen recording on Wayland"))));
  }
  RecordingLatency::mark(RecordingLatency::Run::start, "content");
  sessionOpen_ = true;
  ScreenCastPortal::Request ask;
  ask.windows = false;
  // No pointer events reach a Wayland client for the editor to draw from: a pointer the user wants shown
  // is drawn into the frames by the desktop.
  ask.embedPointer = r.options.showsCursor;
  portal_->start(ask, [gate = gate_, this, pending, monitor = *monitor,
                       displaySize = geometry->frame.size()](Answer answer) mutable {
    const int fd = std::holds_alternative<ScreenCastPortal::Session>(answer)
                       ? std::get<ScreenCastPortal::Session>(answer).pipeWireFd
                       : -1;
    const bool posted = gate->post([this, pending, answer = std::move(answer), monitor, displaySize]() mutable {
      sessionArrived(std::move(pending), std::move(answer), monitor, displaySize);
    });
    if (!posted && fd >= 0) ::close(fd);
  });
}

void PortalRecordingSource::sessionArrived(std::shared_ptr<PendingStart> pending, Answer answer,
                                           display::Monitor monitor, QSizeF displaySize) {
  auto* session = std::get_if<ScreenCastPortal::Session>(&answer);
  int fd = session ? session->pipeWireFd : -1;
  struct CloseUnlessTaken {
    int& fd;
    ~CloseUnlessTaken() {
      if (fd >= 0) ::close(fd);
    }
  } closeUnlessTaken{fd};

  if (!isCurrent(*pending)) return pending->finish(ScreenRecorderError::cancelled());
  if (!session) return pending->finish(startError(std::get<ScreenCastPortal::Failure>(answer)));
  const std::optional<ScreenCastPortal::Stream> stream = streamFor(session->streams, monitor);
  if (!stream || fd < 0) return pending->finish(ScreenRecorderError::displayUnavailable());

  const RecordingCaptureRequest& r = pending->request;
  auto audio = openAudio(r, sampleQueue_, output_, failure_);
  if (!audio) return pending->finish(audio.error());

  Capture::Settings settings;
  settings.displaySize = displaySize;
  settings.rect = sourceRect_;
  settings.framesPerSecond = r.options.framesPerSecond;
  settings.queue = sampleQueue_;
  settings.output = output_;
  settings.lost = [gate = gate_, this, generation = pending->generation] {
    gate->post([this, generation] {
      reportFailure(generation, ScreenRecorderError::writer(screenCannotBeRecorded()));
    });
  };
  QString error;
  capture_ = Capture::open(std::exchange(fd, -1), stream->nodeId, std::move(settings), &error);
  if (!capture_) return pending->finish(ScreenRecorderError::writer(screenCannotBeRecorded() + ' ' + error));
  audio_ = std::move(*audio);
  RecordingLatency::mark(RecordingLatency::Run::start, "stream");
  pending->finish(std::nullopt);
}

// Once per start: closing the session also ends its stream, and the recording fails only once.
void PortalRecordingSource::reportFailure(std::uint64_t generation, const ScreenRecorderError& error) {
  if (destroying_ || stopped_ || generation != generation_ || failureReported_) return;
  if (!failure_ || !sampleQueue_) return;
  failureReported_ = true;
  sampleQueue_->async([failure = failure_, error] { failure(error); });
}

void PortalRecordingSource::sourceRectChanged() {
  if (capture_) capture_->setRect(sourceRect_);
}

void PortalRecordingSource::releaseCapture() {
  failureReported_ = false;
  capture_.reset();
  if (std::exchange(sessionOpen_, false) && portal_) portal_->close();
}

}  // namespace pictavo
