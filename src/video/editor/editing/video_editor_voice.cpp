#include "video/editor/editing/video_editor_voice.h"

#include "foundation/l10n/l10n.h"
#include "foundation/media_work/media_work.h"
#include "media/export/video_audio_gain.h"
#include "media/export/video_voice.h"
#include "platform/dispatch/dispatch_queue.h"

#include <cmath>

namespace pictavo {

namespace {

// The levelling gain in dB that evening out gives a voice of this loudness.
double levelGain(const VideoLoudness& loudness) {
  VideoEdit edit;
  edit.evensOutVoice = true;
  return 20 * std::log10(VideoAudioGain::gain(edit, RecordingAudioRole::microphone, loudness));
}

}  // namespace

VideoEditorVoice::VideoEditorVoice() : alive_(std::make_shared<VideoEditorVoice*>(this)) {}

VideoEditorVoice::~VideoEditorVoice() { *alive_ = nullptr; }

void VideoEditorVoice::changed() {
  if (onChange) onChange();
}

void VideoEditorVoice::start(const std::filesystem::path& recording, bool hasMicrophone, bool reducesNoise,
                             bool evensOut) {
  const int generation = ++generation_;
  if (!hasMicrophone) return;
  if (recording != recording_) {
    denoised_ = false;
    loudness_.reset();
    measured_ = false;
  }
  recording_ = recording;
  reducesNoise_ = reducesNoise;
  evensOut_ = evensOut;
  if (!reducesNoise) noise_ = VideoSoundPane::Idle{};
  if (!evensOut) voice_ = VideoSoundPane::Idle{};
  if (!reducesNoise && denoised_) {
    // The loudness was of the noise-reduced voice.
    denoised_ = false;
    loudness_.reset();
    measured_ = false;
    if (evensOut) voice_ = VideoSoundPane::Measuring{};
  }
  std::weak_ptr<VideoEditorVoice*> alive = alive_;
  if (reducesNoise && !denoised_) {
    noise_ = VideoSoundPane::Reducing{0};
    changed();
    MediaWork::spawn(QStringLiteral("Orbeni.VideoEditor.voice"), [alive, generation, recording] {
      auto result = VideoVoice::denoised(recording, [alive, generation](double fraction) {
        MainQueue::async([alive, generation, fraction] {
          const auto self = alive.lock();
          if (!self || !*self || (*self)->generation_ != generation) return;
          if (!std::holds_alternative<VideoSoundPane::Reducing>((*self)->noise_)) return;
          (*self)->noise_ = VideoSoundPane::Reducing{fraction};
          (*self)->changed();
        });
      });
      MainQueue::async([alive, generation, result = std::move(result)] {
        const auto self = alive.lock();
        if (self && *self) (*self)->finishNoise(generation, result);
      });
    });
    return;
  }
  finishNoise(generation, std::filesystem::path());
}

void VideoEditorVoice::finishNoise(int generation, std::expected<std::filesystem::path, VideoExportError> result) {
  if (generation != generation_) return;
  if (!result) {
    noise_ = VideoSoundPane::Failed{
        L10n::localized(QStringLiteral("The noise couldn't be reduced: %@"), {result.error().errorDescription()})};
    changed();
    return;
  }
  if (reducesNoise_ && !denoised_) {
    denoised_ = true;
    denoisedFile_ = *result;
    loudness_.reset();
    measured_ = false;
    noise_ = VideoSoundPane::Idle{};
  }
  if (!evensOut_) {
    changed();
    return;
  }
  if (measured_) {
    showLevel();
    return;
  }
  voice_ = VideoSoundPane::Measuring{};
  changed();
  std::weak_ptr<VideoEditorVoice*> alive = alive_;
  const bool denoised = reducesNoise_ && denoised_;
  MediaWork::spawn(QStringLiteral("Orbeni.VideoEditor.voice"), [alive, generation, recording = recording_, denoised] {
    auto measured = VideoVoice::loudness(recording, denoised);
    MainQueue::async([alive, generation, measured = std::move(measured)] {
      const auto self = alive.lock();
      if (self && *self) (*self)->finishMeasure(generation, measured);
    });
  });
}

void VideoEditorVoice::finishMeasure(int generation,
                                     std::expected<std::optional<VideoLoudness>, VideoExportError> result) {
  if (generation != generation_) return;
  if (!result) {
    voice_ = VideoSoundPane::Failed{
        L10n::localized(QStringLiteral("Your voice couldn't be measured: %@"), {result.error().errorDescription()})};
    changed();
    return;
  }
  loudness_ = *result;
  measured_ = true;
  showLevel();
}

void VideoEditorVoice::showLevel() {
  if (!loudness_ || !loudness_->integrated) {
    voice_ = VideoSoundPane::Silent{};
  } else {
    voice_ = VideoSoundPane::Evened{levelGain(*loudness_)};
  }
  changed();
}

}  // namespace pictavo
