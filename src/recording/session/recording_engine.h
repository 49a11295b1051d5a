#pragma once

#include "capture/engine/recording/recording_models.h"
#include "capture/engine/recording/recording_sample.h"
#include "capture/engine/recording/screen_recorder.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace pictavo {

// Why the engine could not record: its own error, or no engine in this build.
using RecordingEngineError = std::variant<RecordingError, ScreenRecorderError>;

// One screen recording in progress, as the recording session drives it. Called on the main thread.
class RecordingEngine {
 public:
  using Outcome = std::expected<RecordingResult, RecordingEngineError>;
  using CameraFrameSink = ScreenRecorder::CameraFrameSink;

  virtual ~RecordingEngine() = default;

  virtual double elapsed() const = 0;
  virtual float audioLevel() const = 0;
  virtual bool isPaused() const = 0;
  // Called once, when the recording has been written or has failed.
  std::function<void(Outcome)> onFinish;

  virtual void start(const RecordingTarget& target, const RecordingOptions& options,
                     const std::vector<std::uint32_t>& excluding,
                     std::function<void(std::optional<RecordingEngineError>)> completion) = 0;
  virtual std::optional<RecordingEngineError> prepare(const RecordingTarget& target, const RecordingOptions& options,
                                                      const std::vector<std::uint32_t>& excluding) = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  void stop() { stop(RecordingStopReason::of(RecordingStopReason::Kind::user)); }
  virtual void stop(const RecordingStopReason& reason) = 0;
  virtual void cancel() = 0;
  virtual void moveArea(QPointF origin) = 0;
  virtual void addKey(const QString& text) = 0;
  virtual void noteTyping() = 0;
  virtual void addMarker() = 0;
  // Empty unless a camera track is being written.
  virtual CameraFrameSink cameraFrameSink() const = 0;
  virtual void setCameraFrame(const QRectF& frame) = 0;
};

// Refuses to record: the start reports `unavailable`, every other command does nothing.
class UnavailableRecordingEngine final : public RecordingEngine {
 public:
  double elapsed() const override { return 0; }
  float audioLevel() const override { return 0; }
  bool isPaused() const override { return false; }
  void start(const RecordingTarget&, const RecordingOptions&, const std::vector<std::uint32_t>&,
             std::function<void(std::optional<RecordingEngineError>)> completion) override {
    if (completion) completion(RecordingError::unavailable);
  }
  std::optional<RecordingEngineError> prepare(const RecordingTarget&, const RecordingOptions&,
                                              const std::vector<std::uint32_t>&) override {
    return std::nullopt;
  }
  void pause() override {}
  void resume() override {}
  using RecordingEngine::stop;
  void stop(const RecordingStopReason&) override {}
  void cancel() override {}
  void moveArea(QPointF) override {}
  void addKey(const QString&) override {}
  void noteTyping() override {}
  void addMarker() override {}
  CameraFrameSink cameraFrameSink() const override { return {}; }
  void setCameraFrame(const QRectF&) override {}
};

}  // namespace pictavo
