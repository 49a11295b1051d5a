#include "recording/session/screen_recorder_engine.h"

#include "media/scene/video_edit.h"

namespace pictavo {

std::shared_ptr<ScreenRecorderEngine> ScreenRecorderEngine::make(std::shared_ptr<ScreenRecorder> recorder) {
  std::shared_ptr<ScreenRecorderEngine> engine(new ScreenRecorderEngine(std::move(recorder)));
  std::weak_ptr<ScreenRecorderEngine> weak = engine;
  engine->recorder_->onFinish = [weak](ScreenRecorder::Outcome outcome) {
    auto self = weak.lock();
    if (!self || !self->onFinish) return;
    if (!outcome) return self->onFinish(std::unexpected(RecordingEngineError(outcome.error())));
    self->onFinish(withInitialEdit(std::move(*outcome)));
  };
  return engine;
}

RecordingResult ScreenRecorderEngine::withInitialEdit(RecordingResult result) {
  if (result.edit || !result.eventsURL) return result;
  if (const auto edit = VideoEdit::initial(RecordingEvents::load(*result.eventsURL))) result.edit = edit->toJsonText();
  return result;
}

void ScreenRecorderEngine::start(const RecordingTarget& target, const RecordingOptions& options,
                                 const std::vector<std::uint32_t>& excluding,
                                 std::function<void(std::optional<RecordingEngineError>)> completion) {
  recorder_->start(target, options, excluding, [completion = std::move(completion)](auto error) {
    if (!completion) return;
    completion(error ? std::optional<RecordingEngineError>(*error) : std::nullopt);
  });
}

std::optional<RecordingEngineError> ScreenRecorderEngine::prepare(const RecordingTarget& target,
                                                                  const RecordingOptions& options,
                                                                  const std::vector<std::uint32_t>& excluding) {
  if (auto prepared = recorder_->prepare(target, options, excluding); !prepared) return prepared.error();
  return std::nullopt;
}

}  // namespace pictavo
