#pragma once

#include "capture/engine/recording/events/recording_event_journal.h"
#include "capture/engine/recording/events/recording_event_log.h"
#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/events/recording_input.h"
#include "capture/engine/recording/media_time.h"
#include "capture/engine/recording/recording_camera_writer.h"
#include "capture/engine/recording/recording_capture_source.h"
#include "capture/engine/recording/recording_models.h"
#include "capture/engine/recording/recording_sample.h"
#include "capture/engine/recording/recording_writer.h"

#include <QImage>
#include <QMetaObject>
#include <QRectF>
#include <QString>

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace pictavo {

class DispatchQueue;

// Records one area of one display into a recording folder: made idle, started once, ends done. Every public
// member is called on the main thread; the writers are fed and finished on the engine's serial sample queue.
class ScreenRecorder : public std::enable_shared_from_this<ScreenRecorder> {
 public:
  enum class State { idle, starting, ready, recording, finishing, done };
  using Outcome = std::expected<RecordingResult, ScreenRecorderError>;
  using Clock = std::function<MediaTime()>;
  // Repairs an unfinished recording folder; none when nothing can be repaired. May take long: it never runs
  // on the sample queue.
  using Repair = std::function<std::optional<RecordingResult>(const std::filesystem::path& folder)>;

  static std::shared_ptr<ScreenRecorder> make(std::shared_ptr<RecordingCaptureSource> source,
                                              std::shared_ptr<RecordingInputSource> input = nullptr,
                                              Clock clock = &MediaTime::now,
                                              std::filesystem::path directory = defaultDirectory(),
                                              bool waitsForEncoder = false, bool repeatsFrames = true);
  ~ScreenRecorder();

  // "Orbeni/Recordings-in-progress" in Application Support.
  static std::filesystem::path defaultDirectory();
  static bool isWriting(const std::filesystem::path& fileURL);
  static std::optional<std::int64_t> availableCapacity(const std::filesystem::path& url);

  double elapsed() const;
  float level() const;
  bool isPaused() const { return isPaused_; }
  std::function<void(Outcome)> onFinish;
  std::function<std::optional<std::int64_t>(const std::filesystem::path&)> freeSpace = &availableCapacity;
  Repair repair;

  void start(const RecordingTarget& target, const RecordingOptions& options,
             const std::vector<std::uint32_t>& excludedWindows,
             std::function<void(std::optional<ScreenRecorderError>)> completion);
  std::expected<void, ScreenRecorderError> prepare(const RecordingTarget& target, const RecordingOptions& options,
                                                   const std::vector<std::uint32_t>& excludedWindows);
  void pause();
  void resume();
  void stop() { stop(RecordingStopReason::of(RecordingStopReason::Kind::user)); }
  void stop(const RecordingStopReason& reason);
  void cancel();
  void moveArea(QPointF origin);
  // Input the session reports, kept only while recording and not paused.
  void recordKey(const QString& text);
  void recordTyping();
  void addMarker();
  // Where camera pictures go while a separate camera track is recorded; empty otherwise. Callable from any
  // thread: each picture is queued to the camera writer on the sample queue.
  using CameraFrameSink = std::function<void(const QImage& frame, MediaTime at)>;
  CameraFrameSink cameraFrameSink() const;
  // The camera bubble's window frame in global points.
  void setCameraFrame(const QRectF& frame);

  State state() const { return state_; }
  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  const RecordingOptions& options() const { return options_; }
  std::optional<QRectF> area() const { return area_; }
  const std::optional<RecordingEvents::Rect>& cameraFrame() const { return cameraFrame_; }
  // Runs the 0.1 s tick and the screen check at once (tests drive them without waiting).
  void tickNow() { tick(); }
  void screensChanged();

 private:
  ScreenRecorder(std::shared_ptr<RecordingCaptureSource> source, std::shared_ptr<RecordingInputSource> input,
                 Clock clock, std::filesystem::path directory, bool waitsForEncoder, bool repeatsFrames);
  std::expected<void, ScreenRecorderError> launch(const RecordingTarget& target, const RecordingOptions& options,
                                                  const std::vector<std::uint32_t>& excludedWindows);
  void streamStarted(std::optional<ScreenRecorderError> error);
  void begin();
  void startFailure(const ScreenRecorderError& error);
  void writerFailed(const ScreenRecorderError& error);
  void captureFailed(const ScreenRecorderError& error);
  void tick();
  void startEventCapture(const QRectF& displayFrame, double scale, QSize pixelSize);
  void flushJournal();
  RecordingEvents::InVideo inVideo() const;
  RecordingEvents::InVideo shown() const;
  bool takesMarks() const;
  void teardown(bool removeFolder);
  void cancelWriters();
  void stopFrameTimer();
  static QRectF sourceRect(const QRectF& area, const QRectF& display);

  std::shared_ptr<RecordingCaptureSource> source_;
  std::shared_ptr<RecordingInputSource> input_;
  Clock clock_;
  std::filesystem::path directory_;
  bool waitsForEncoder_ = false;
  bool repeatsFrames_ = true;
  std::shared_ptr<DispatchQueue> queue_;
  bool isPaused_ = false;
  State state_ = State::idle;
  std::shared_ptr<RecordingWriter> writer_;
  std::optional<std::filesystem::path> folder_;
  std::optional<RecordingTarget> target_;
  RecordingOptions options_;
  std::optional<MediaTime> startTime_;
  std::optional<MediaTime> pausedAt_;
  MediaTime pausedTotal_;
  std::optional<double> finalElapsed_;
  std::unique_ptr<QTimer> timer_;
  std::shared_ptr<std::atomic<bool>> frameTimerRunning_;
  int ticks_ = 0;
  std::vector<QMetaObject::Connection> screenObservers_;
  std::optional<ScreenRecorderError> startFailure_;
  bool beginsWhenRunning_ = true;
  std::function<void(std::optional<ScreenRecorderError>)> startCompletion_;
  std::shared_ptr<RecordingEventLog> events_;
  std::optional<RecordingEvents::Source> eventSource_;
  std::shared_ptr<RecordingEventJournal> journal_;
  std::optional<QRectF> area_;
  std::shared_ptr<RecordingCameraWriter> cameraWriter_;
  std::optional<RecordingEvents::Rect> cameraFrame_;
};

}  // namespace pictavo
