#pragma once

#include "recording/session/recording_engine.h"

#include <memory>

namespace pictavo {

// The screen recorder behind the session's engine interface. A finished movie's result gets its first edit
// document from the events it recorded.
class ScreenRecorderEngine final : public RecordingEngine, public std::enable_shared_from_this<ScreenRecorderEngine> {
 public:
  static std::shared_ptr<ScreenRecorderEngine> make(std::shared_ptr<ScreenRecorder> recorder);

  const std::shared_ptr<ScreenRecorder>& recorder() const { return recorder_; }

  double elapsed() const override { return recorder_->elapsed(); }
  float audioLevel() const override { return recorder_->level(); }
  bool isPaused() const override { return recorder_->isPaused(); }
  void start(const RecordingTarget& target, const RecordingOptions& options,
             const std::vector<std::uint32_t>& excluding,
             std::function<void(std::optional<RecordingEngineError>)> completion) override;
  std::optional<RecordingEngineError> prepare(const RecordingTarget& target, const RecordingOptions& options,
                                              const std::vector<std::uint32_t>& excluding) override;
  void pause() override { recorder_->pause(); }
  void resume() override { recorder_->resume(); }
  using RecordingEngine::stop;
  void stop(const RecordingStopReason& reason) override { recorder_->stop(reason); }
  void cancel() override { recorder_->cancel(); }
  void moveArea(QPointF origin) override { recorder_->moveArea(origin); }
  void addKey(const QString& text) override { recorder_->recordKey(text); }
  void noteTyping() override { recorder_->recordTyping(); }
  void addMarker() override { recorder_->addMarker(); }
  CameraFrameSink cameraFrameSink() const override { return recorder_->cameraFrameSink(); }
  void setCameraFrame(const QRectF& frame) override { recorder_->setCameraFrame(frame); }

  // The result with its first edit, made from its events file when it has one.
  static RecordingResult withInitialEdit(RecordingResult result);

 private:
  explicit ScreenRecorderEngine(std::shared_ptr<ScreenRecorder> recorder) : recorder_(std::move(recorder)) {}
  std::shared_ptr<ScreenRecorder> recorder_;
};

}  // namespace pictavo
