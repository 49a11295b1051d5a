#include "capture/engine/recording/screen_recorder.h"

#include "capture/engine/recording/recording_folder_info.h"
#include "capture/engine/recording/recording_geometry.h"
#include "capture/engine/recording/recording_latency.h"
#include "capture/engine/recording/screen_recorder_registry.h"
#include "foundation/errors/platform_error.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"
#include "platform/paths/app_paths.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace pictavo {
namespace {

constexpr std::int64_t recorderMinimumFreeBytes = 1'000'000'000;

void recorderRemoveFolder(DispatchQueue* queue, const std::filesystem::path& folder) {
  queue->async([folder] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}

// What the finishing needs to write "events.json" and settle the journal, away from the engine.
struct RecorderEventsFinish {
  std::shared_ptr<RecordingEventLog> log;
  std::optional<RecordingEvents::Source> source;
  std::shared_ptr<RecordingEventJournal> journal;
  int framesPerSecond = 30;
  RecordingEvents::InVideo inVideo;
  RecordingEvents::InVideo shown;
  QString clickColor;
  std::filesystem::path folder;

  // The written file, or none when there is nothing to write or writing failed.
  std::optional<std::filesystem::path> write(const RecordingTimeline& timeline, double duration,
                                             const std::optional<RecordingEvents::Camera>& camera) const {
    if (!log || !source || !timeline.start) return std::nullopt;
    RecordingEvents events = log->makeEvents(timeline, framesPerSecond, *source, inVideo, shown, duration);
    events.camera = camera;
    events.clickColor = clickColor;
    const auto url = folder / RecordingEvents::fileName;
    if (!events.write(url)) return std::nullopt;
    return url;
  }
  // The journal goes exactly when the document it stands for was written.
  void closeJournal(bool eventsWritten) const {
    if (journal) journal->close(eventsWritten);
  }
};

}  // namespace

std::filesystem::path ScreenRecorder::defaultDirectory() {
  return AppPaths::applicationSupport() / "Recordings-in-progress";
}

bool ScreenRecorder::isWriting(const std::filesystem::path& fileURL) { return RecordingFolders::isWriting(fileURL); }

std::optional<std::int64_t> ScreenRecorder::availableCapacity(const std::filesystem::path& url) {
  return RecordingFolders::availableCapacity(url);
}

std::shared_ptr<ScreenRecorder> ScreenRecorder::make(std::shared_ptr<RecordingCaptureSource> source,
                                                     std::shared_ptr<RecordingInputSource> input, Clock clock,
                                                     std::filesystem::path directory, bool waitsForEncoder,
                                                     bool repeatsFrames) {
  return std::shared_ptr<ScreenRecorder>(new ScreenRecorder(std::move(source), std::move(input), std::move(clock),
                                                            std::move(directory), waitsForEncoder, repeatsFrames));
}

ScreenRecorder::ScreenRecorder(std::shared_ptr<RecordingCaptureSource> source,
                               std::shared_ptr<RecordingInputSource> input, Clock clock,
                               std::filesystem::path directory, bool waitsForEncoder, bool repeatsFrames)
    : source_(std::move(source)),
      input_(std::move(input)),
      clock_(std::move(clock)),
      directory_(std::move(directory)),
      waitsForEncoder_(waitsForEncoder),
      repeatsFrames_(repeatsFrames),
      queue_(std::make_shared<DispatchQueue>(QStringLiteral("Orbeni.ScreenRecorder.samples"))) {}

ScreenRecorder::~ScreenRecorder() {
  timer_.reset();
  stopFrameTimer();
  for (auto& c : screenObservers_) QObject::disconnect(c);
}

double ScreenRecorder::elapsed() const {
  if (finalElapsed_) return *finalElapsed_;
  if (!startTime_) return 0;
  const MediaTime now = pausedAt_ ? *pausedAt_ : clock_();
  return std::max(0.0, (now - *startTime_ - pausedTotal_).seconds());
}

float ScreenRecorder::level() const {
  if (state_ != State::recording || isPaused_ || !writer_) return 0;
  return writer_->level()->level();
}

QRectF ScreenRecorder::sourceRect(const QRectF& area, const QRectF& display) {
  const QRectF i = area.intersected(display);
  if (i.isEmpty() || i.width() <= 0 || i.height() <= 0) return {};
  // Display-local, origin top-left, y down.
  return {i.left() - display.left(), display.bottom() - i.bottom(), i.width(), i.height()};
}

std::expected<void, ScreenRecorderError> ScreenRecorder::prepare(const RecordingTarget& target,
                                                                 const RecordingOptions& options,
                                                                 const std::vector<std::uint32_t>& excluded) {
  if (state_ != State::idle) return std::unexpected(ScreenRecorderError::cancelled());
  const bool before = beginsWhenRunning_;
  beginsWhenRunning_ = false;
  auto launched = launch(target, options, excluded);
  if (!launched) beginsWhenRunning_ = before;
  return launched;
}

void ScreenRecorder::start(const RecordingTarget& target, const RecordingOptions& options,
                           const std::vector<std::uint32_t>& excluded,
                           std::function<void(std::optional<ScreenRecorderError>)> completion) {
  switch (state_) {
    case State::idle: {
      startCompletion_ = std::move(completion);
      auto launched = launch(target, options, excluded);
      if (!launched) {
        auto c = std::exchange(startCompletion_, nullptr);
        if (c) c(launched.error());
      }
      return;
    }
    case State::starting:
      if (!beginsWhenRunning_) {
        beginsWhenRunning_ = true;
        startCompletion_ = std::move(completion);
        return;
      }
      break;
    case State::ready:
      begin();
      completion(std::nullopt);
      return;
    case State::done:
      if (startFailure_) {
        completion(*startFailure_);
        return;
      }
      break;
    default: break;
  }
  completion(ScreenRecorderError::cancelled());
}

std::expected<void, ScreenRecorderError> ScreenRecorder::launch(const RecordingTarget& target,
                                                                const RecordingOptions& options,
                                                                const std::vector<std::uint32_t>& excluded) {
  RecordingOptions o = options.normalized();
  const auto display = source_->displayGeometry(target.displayID);
  if (!display) return std::unexpected(ScreenRecorderError::displayUnavailable());
  const QRectF rect = sourceRect(target.rect, display->frame);
  if (rect.width() < 1 || rect.height() < 1) return std::unexpected(ScreenRecorderError::displayUnavailable());
  if (const auto free = freeSpace ? freeSpace(directory_) : std::nullopt; free && *free < recorderMinimumFreeBytes) {
    return std::unexpected(ScreenRecorderError::lowDiskSpace());
  }
  const auto folder =
      directory_ / QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  const auto movie = folder / "recording.mp4";
  const QSize pixelSize = RecordingGeometry::videoSize(o.codec, rect.width(), rect.height(), display->scale);
  int fps = o.framesPerSecond;
  if (fps >= 61) {
    const int maximum = source_->maximumFrameRate(target.displayID);
    if (o.format != RecordingFormat::video || maximum < fps ||
        !RecordingGeometry::allowsFrameRate(fps, pixelSize.width(), pixelSize.height())) {
      fps = 60;
    }
  }
  o.framesPerSecond = fps;
  const bool hdr = RecordingOptions::hdrEnabled && o.recordsHDR && o.format == RecordingFormat::video &&
                   source_->supportsHDR(target.displayID);
  o.recordsHDR = hdr;
  const bool microphone = o.microphoneID && source_->canRecordMicrophone(o);
  const bool systemAudio = o.recordsSystemAudio && source_->canRecordSystemAudio();

  RecordingFolders::insert(folder);
  auto unwind = [&](ScreenRecorderError error) -> std::expected<void, ScreenRecorderError> {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    RecordingFolders::remove(folder);
    return std::unexpected(std::move(error));
  };
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The recording's folder is ours, named by a UUID: the sentence speaks of the disk.
  if (ec) return unwind(ScreenRecorderError::writer(PlatformError::posix(ec.value()).message()));
  const RecordingFolderInfo info{target.title, target.sourceApp, QDateTime::currentDateTimeUtc(), o.format, microphone,
                                 systemAudio};
  const QByteArray infoText = info.toJsonData();
  if (auto written = FileOps::writeAtomically(folder / RecordingFolderInfo::fileName,
                                              std::string_view(infoText.constData(), infoText.size()), 0600);
      !written) {
    return unwind(ScreenRecorderError::writer(PlatformError::posix(written.error().code).message()));
  }
  RecordingFolderRoom::keep(folder);
  const auto encoding = RecordingWriter::Encoding::make(o, hdr, pixelSize);
  auto writer = RecordingWriter::create(movie, o, microphone, systemAudio, waitsForEncoder_, !beginsWhenRunning_,
                                        pixelSize, encoding);
  if (!writer) return unwind(writer.error());
  RecordingLatency::mark(RecordingLatency::Run::start, "writer");

  std::weak_ptr<ScreenRecorder> weak = weak_from_this();
  (*writer)->onFailure = [weak](const ScreenRecorderError& error) {
    MainQueue::async([weak, error] {
      if (auto self = weak.lock()) self->writerFailed(error);
    });
  };
  writer_ = std::shared_ptr<RecordingWriter>(std::move(*writer));
  cameraWriter_ = o.recordsCamera()
                      ? std::make_shared<RecordingCameraWriter>(folder / RecordingCameraWriter::fileName, waitsForEncoder_)
                      : nullptr;
  folder_ = folder;
  target_ = target;
  options_ = o;
  state_ = State::starting;
  area_ = target.rect.intersected(display->frame);
  startEventCapture(display->frame, display->scale, pixelSize);

  RecordingCaptureRequest request;
  request.displayID = target.displayID;
  request.sourceRect = rect;
  request.windowID = target.windowID;
  request.hdr = hdr;
  request.pixelSize = pixelSize;
  request.options = o;
  request.excludedWindows = excluded;
  request.recordsMicrophone = microphone;
  request.recordsSystemAudio = systemAudio;
  std::weak_ptr<RecordingWriter> weakWriter = writer_;
  source_->start(
      request, queue_.get(),
      [weakWriter](const RecordingSample& sample) {
        if (auto w = weakWriter.lock()) w->deliver(sample);
      },
      [weak](const ScreenRecorderError& error) {
        MainQueue::async([weak, error] {
          if (auto self = weak.lock()) self->captureFailed(error);
        });
      },
      [weak](std::optional<ScreenRecorderError> error) {
        MainQueue::async([weak, error] {
          if (auto self = weak.lock()) self->streamStarted(error);
        });
      });
  return {};
}

void ScreenRecorder::streamStarted(std::optional<ScreenRecorderError> error) {
  if (state_ != State::starting) {
    source_->stop();
    if (auto c = std::exchange(startCompletion_, nullptr)) {
      c(error ? error : startFailure_ ? startFailure_ : ScreenRecorderError::cancelled());
    }
    return;
  }
  if (error) {
    state_ = State::done;
    startFailure_ = error;
    source_->stop();
    if (input_) input_->stop();
    // The writers are stopped before their folder goes, so nothing writes into a deleted folder.
    cancelWriters();
    teardown(true);
    if (!beginsWhenRunning_ && !startCompletion_ && onFinish) onFinish(std::unexpected(*error));
    if (auto c = std::exchange(startCompletion_, nullptr)) c(error);
    return;
  }
  state_ = State::ready;
  RecordingLatency::mark(RecordingLatency::Run::start, beginsWhenRunning_ ? "capture" : "warm");
  std::weak_ptr<ScreenRecorder> weak = weak_from_this();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    auto changed = [weak] {
      MainQueue::async([weak] {
        if (auto self = weak.lock()) self->screensChanged();
      });
    };
    screenObservers_.push_back(QObject::connect(app, &QGuiApplication::screenAdded, app, changed));
    screenObservers_.push_back(QObject::connect(app, &QGuiApplication::screenRemoved, app, changed));
  }
  if (beginsWhenRunning_) {
    begin();
    if (auto c = std::exchange(startCompletion_, nullptr)) c(std::nullopt);
  }
}

void ScreenRecorder::begin() {
  state_ = State::recording;
  startTime_ = clock_();
  const MediaTime at = *startTime_;
  auto w = writer_;
  queue_->async([w, at] { w->releaseHold(at); });
  std::weak_ptr<ScreenRecorder> weak = weak_from_this();
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(100);
  QObject::connect(timer_.get(), &QTimer::timeout, [weak] {
    if (auto self = weak.lock()) self->tick();
  });
  timer_->start();
  if (repeatsFrames_ && writer_->keepsFrameRate()) {
    const int fps = options_.framesPerSecond >= 2 ? options_.framesPerSecond : 1;
    const auto interval = std::chrono::milliseconds(2000 / fps);
    frameTimerRunning_ = std::make_shared<std::atomic<bool>>(true);
    auto running = frameTimerRunning_;
    std::weak_ptr<RecordingWriter> weakWriter = writer_;
    DispatchQueue* queue = queue_.get();
    auto clock = clock_;
    // A firing fills up to when it was due, not to when a busy queue reached it: pictures grabbed in between
    // wait behind it, and repeats of an older picture would take their slots.
    auto fire = std::make_shared<std::function<void(MediaTime)>>();
    *fire = [running, weakWriter, queue, clock, interval, weakFire = std::weak_ptr(fire)](MediaTime due) {
      if (!running->load()) return;
      if (auto w = weakWriter.lock()) w->fillFrames(due - MediaTime::milliseconds(100));
      if (auto next = weakFire.lock()) {
        queue->asyncAfter(interval, [next, due = clock() + MediaTime::milliseconds(interval.count())] { (*next)(due); });
      }
    };
    queue_->asyncAfter(interval, [fire, due = clock_() + MediaTime::milliseconds(interval.count())] { (*fire)(due); });
  }
}

void ScreenRecorder::stopFrameTimer() {
  if (frameTimerRunning_) frameTimerRunning_->store(false);
  frameTimerRunning_.reset();
}

void ScreenRecorder::startFailure(const ScreenRecorderError& error) {
  state_ = State::done;
  startFailure_ = error;
  source_->stop();
  if (input_) input_->stop();
  cancelWriters();
  teardown(true);
  if (!beginsWhenRunning_ && !startCompletion_ && onFinish) onFinish(std::unexpected(error));
}

void ScreenRecorder::pause() {
  if (state_ != State::recording || isPaused_) return;
  const MediaTime t = clock_();
  isPaused_ = true;
  pausedAt_ = t;
  auto w = writer_;
  queue_->async([w, t] { w->timeline().beginPause(t); });
}

void ScreenRecorder::resume() {
  if (state_ != State::recording || !isPaused_ || !pausedAt_) return;
  const MediaTime t = clock_();
  if (t > *pausedAt_) pausedTotal_ += t - *pausedAt_;
  pausedAt_.reset();
  isPaused_ = false;
  auto w = writer_;
  queue_->async([w, t] { w->timeline().endPause(t); });
}

void ScreenRecorder::moveArea(QPointF origin) {
  if (state_ != State::starting && state_ != State::ready && state_ != State::recording) return;
  if (!area_ || !target_) return;
  const auto display = source_->displayGeometry(target_->displayID);
  if (!display) return;
  const QRectF moved = RecordingGeometry::clamp(QRectF(origin, area_->size()), display->frame);
  if (moved == *area_) return;
  area_ = moved;
  source_->updateSourceRect(sourceRect(moved, display->frame));
  if (events_) events_->setArea(moved);
}

bool ScreenRecorder::takesMarks() const { return state_ == State::recording && !isPaused_ && events_; }

void ScreenRecorder::recordKey(const QString& text) {
  if (takesMarks()) events_->addKey(text, clock_());
}

void ScreenRecorder::recordTyping() {
  if (takesMarks()) events_->addTyped(clock_());
}

void ScreenRecorder::addMarker() {
  if (takesMarks()) events_->addMark(clock_());
}

ScreenRecorder::CameraFrameSink ScreenRecorder::cameraFrameSink() const {
  if (!cameraWriter_ || !writer_) return {};
  return [queue = queue_, writer = writer_, camera = cameraWriter_](const QImage& frame, MediaTime at) {
    queue->async([writer, camera, frame, at] { camera->append(frame, at, writer->timeline()); });
  };
}

void ScreenRecorder::setCameraFrame(const QRectF& frame) {
  if (!area_) return;
  if (!frame.intersects(*area_)) {
    cameraFrame_.reset();
    return;
  }
  // Relative to the area's top-left corner, y down; not clipped to the area.
  cameraFrame_ = RecordingEvents::Rect{frame.left() - area_->left(), area_->bottom() - frame.bottom(), frame.width(),
                                       frame.height()};
}

RecordingEvents::InVideo ScreenRecorder::inVideo() const {
  return {options_.capturesPointer(), options_.showsLiveClicks(), options_.showsLiveKeystrokes(),
          options_.showsCamera && !options_.recordsCamera()};
}

RecordingEvents::InVideo ScreenRecorder::shown() const {
  return {options_.showsCursor, options_.showsClicks, options_.showsKeystrokes, options_.showsCamera};
}

void ScreenRecorder::startEventCapture(const QRectF& displayFrame, double scale, QSize pixelSize) {
  if (!target_ || !area_) return;
  const QRectF area = *area_;
  events_ = std::make_shared<RecordingEventLog>(area);
  using Kind = RecordingEvents::SourceKind;
  RecordingEvents::Source source;
  source.kind = target_->windowID ? Kind::window : area == displayFrame ? Kind::display : Kind::area;
  // Points are y-up, so a rectangle's bottom() is its top edge.
  const QRectF primary = source_->primaryDisplayFrame().value_or(displayFrame);
  source.frame = {area.left(), primary.bottom() - area.bottom(), area.width(), area.height()};
  source.scale = scale;
  source.videoSize = {double(pixelSize.width()), double(pixelSize.height())};
  source.displayID = target_->displayID;
  source.windowID = target_->windowID;
  source.app = target_->sourceApp;
  source.cursorScale = source_->cursorScale();
  eventSource_ = source;
  if (folder_) {
    journal_ = RecordingEventJournal::create(
        *folder_, {options_.framesPerSecond, source, inVideo(), shown(), options_.clickColor});
  }
  if (input_) {
    input_->start([log = std::weak_ptr(events_), clock = clock_](const RecordingInputEvent& event) {
      if (auto events = log.lock()) events->record(event, clock());
    });
  }
}

void ScreenRecorder::flushJournal() {
  if (!events_ || !journal_) return;
  queue_->async([writer = writer_, journal = journal_, chunk = events_->takeChunk()]() mutable {
    if (!writer) return;
    chunk.timeline = RecordingEventJournal::Chunk::Timeline(writer->timeline());
    journal->append(std::move(chunk));
  });
}

void ScreenRecorder::screensChanged() {
  if ((state_ != State::ready && state_ != State::recording) || !target_) return;
  if (source_->displayGeometry(target_->displayID)) return;
  if (state_ == State::ready) {
    startFailure(ScreenRecorderError::displayUnavailable());
  } else {
    stop(RecordingStopReason::of(RecordingStopReason::Kind::displayDisconnected));
  }
}

void ScreenRecorder::writerFailed(const ScreenRecorderError& error) {
  if (state_ == State::starting || state_ == State::ready) return startFailure(error);
  if (state_ != State::recording) return;
  if (folder_ && freeSpace) {
    if (const auto free = freeSpace(*folder_); free && *free < recorderMinimumFreeBytes) {
      return stop(RecordingStopReason::of(RecordingStopReason::Kind::lowDiskSpace));
    }
  }
  stop(RecordingStopReason::failed(error.message()));
}

void ScreenRecorder::captureFailed(const ScreenRecorderError& error) {
  if (state_ == State::starting || state_ == State::ready) return startFailure(error);
  if (state_ != State::recording) return;
  if (target_ && !source_->displayGeometry(target_->displayID)) {
    return stop(RecordingStopReason::of(RecordingStopReason::Kind::displayDisconnected));
  }
  stop(RecordingStopReason::failed(error.message()));
}

void ScreenRecorder::tick() {
  if (state_ != State::recording) return;
  if (options_.format == RecordingFormat::gif && elapsed() >= RecordingOptions::gifMaximumDuration) {
    return stop(RecordingStopReason::of(RecordingStopReason::Kind::gifLimit));
  }
  ++ticks_;
  if (ticks_ % 20 == 1 && folder_ && freeSpace) {
    if (const auto free = freeSpace(*folder_); free && *free < recorderMinimumFreeBytes) {
      return stop(RecordingStopReason::of(RecordingStopReason::Kind::lowDiskSpace));
    }
  }
  if (ticks_ % 20 == 0) flushJournal();
}

void ScreenRecorder::teardown(bool removeFolder) {
  timer_.reset();
  stopFrameTimer();
  for (auto& c : screenObservers_) QObject::disconnect(c);
  screenObservers_.clear();
  if (auto journal = std::exchange(journal_, nullptr)) queue_->async([journal] { journal->close(false); });
  if (folder_) {
    RecordingFolders::remove(*folder_);
    if (removeFolder) recorderRemoveFolder(queue_.get(), *folder_);
  }
}

void ScreenRecorder::cancel() {
  if (state_ != State::starting && state_ != State::ready && state_ != State::recording) return;
  state_ = State::done;
  source_->stop();
  if (input_) input_->stop();
  cancelWriters();
  teardown(true);
}

void ScreenRecorder::cancelWriters() {
  queue_->async([w = writer_, camera = cameraWriter_] {
    if (w) w->cancel();
    if (camera) camera->cancel();
  });
}

void ScreenRecorder::stop(const RecordingStopReason& reason) {
  if ((state_ != State::starting && state_ != State::recording) || !writer_ || !folder_) return;
  state_ = State::finishing;
  const MediaTime end = pausedAt_ ? *pausedAt_ : clock_();
  finalElapsed_ = elapsed();
  timer_.reset();
  stopFrameTimer();
  source_->stop();
  if (input_) input_->stop();
  flushJournal();

  auto writer = writer_;
  auto camera = cameraWriter_;
  const auto folder = *folder_;
  const RecordingOptions options = options_;
  const auto cameraFrame = cameraFrame_;
  const RecorderEventsFinish events{events_, eventSource_, journal_, options_.framesPerSecond, inVideo(), shown(),
                                    options_.clickColor, folder};
  std::weak_ptr<ScreenRecorder> weak = weak_from_this();
  // Kept beside the engine so that a recording whose engine is released meanwhile is still handed on.
  auto finished = onFinish;
  Repair repair = this->repair;
  auto deliver = [weak, folder, finished](Outcome outcome) {
    MainQueue::async([weak, folder, finished, outcome = std::move(outcome)] {
      const bool failed = !outcome.has_value();
      if (auto self = weak.lock()) {
        self->state_ = State::done;
        self->teardown(failed);
        if (self->onFinish) self->onFinish(outcome);
        return;
      }
      RecordingFolders::remove(folder);
      if (failed) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
      if (finished) finished(outcome);
    });
  };
  queue_->async([writer, camera, end, reason, folder, options, cameraFrame, events, repair, deliver] {
    RecordingLatency::mark(RecordingLatency::Run::stop, "queue");
    // The room kept is what a full disk leaves for the movie's end, the events and the filing.
    RecordingFolderRoom::release(folder);
    const RecordingTimeline timeline = writer->timeline();
    std::optional<std::filesystem::path> cameraURL;
    if (camera) {
      // A camera paused with the screen ends where the pause began.
      MediaTime cameraEnd = end;
      if (!timeline.pauses.empty() && !timeline.pauses.back().end) cameraEnd = timeline.pauses.back().start;
      camera->finish(timeline.outputTime(cameraEnd), [&](std::optional<std::filesystem::path> url) { cameraURL = url; });
    }
    writer->finish(end, [&](RecordingWriter::FinishResult result) {
      std::optional<RecordingEvents::Camera> cameraRecord;
      if (cameraURL && camera->pixelSize()) {
        const QSize size = *camera->pixelSize();
        cameraRecord = RecordingEvents::Camera{QString::fromStdString(cameraURL->filename().string()),
                                               {double(size.width()), double(size.height())},
                                               true,
                                               options.cameraShape,
                                               cameraFrame,
                                               cornerRadiusFraction(options.cameraShape)};
      }
      RecordingLatency::mark(RecordingLatency::Run::stop, "file");
      if (result) {
        const auto eventsURL = events.write(result->timeline, result->duration, cameraRecord);
        RecordingLatency::mark(RecordingLatency::Run::stop, "events");
        events.closeJournal(eventsURL.has_value());
        RecordingResult r;
        r.fileURL = writer->url();
        r.duration = result->duration;
        r.pixelSize = QSizeF(writer->pixelSize());
        r.hasMicrophone = result->hasMicrophone;
        r.hasSystemAudio = result->hasSystemAudio;
        r.stopReason = reason;
        r.eventsURL = eventsURL;
        r.cameraURL = cameraURL;
        deliver(r);
        return;
      }
      // Repairing may wait for a long export: off the sample queue, so samples and other recordings go on.
      const ScreenRecorderError error = result.error();
      QThreadPool::globalInstance()->start([repair, folder, error, reason, deliver, events, timeline, cameraRecord] {
        std::optional<RecordingResult> repaired = repair ? repair(folder) : std::nullopt;
        if (!repaired) {
          events.closeJournal(false);
          return deliver(std::unexpected(error));
        }
        repaired->stopReason =
            reason.kind == RecordingStopReason::Kind::user ? RecordingStopReason::failed(error.message()) : reason;
        if (const auto eventsURL = events.write(timeline, repaired->duration, cameraRecord)) {
          repaired->eventsURL = eventsURL;
        }
        events.closeJournal(repaired->eventsURL.has_value());
        deliver(*repaired);
      });
    });
  });
}

}  // namespace pictavo
