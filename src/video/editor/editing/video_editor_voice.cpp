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

bool wasCancelled(const VideoExportError& error) { return error.kind == VideoExportError::Kind::cancelled; }

}  // namespace

VideoEditorVoice::VideoEditorVoice() : alive_(std::make_shared<VideoEditorVoice*>(this)) {}

VideoEditorVoice::~VideoEditorVoice() {
  *alive_ = nullptr;
  cancel(noiseRun_);
  cancel(measureRun_);
}

void VideoEditorVoice::changed() {
  if (onChange) onChange();
}

void VideoEditorVoice::cancel(std::optional<Run>& run) {
  if (run) run->stop.request_stop();
  run.reset();
}

void VideoEditorVoice::start(const std::filesystem::path& recording, bool hasMicrophone, bool reducesNoise,
                             bool evensOut) {
  if (!hasMicrophone) return;
  if (recording != recording_) {
    cancel(noiseRun_);
    cancel(measureRun_);
    denoised_ = false;
    loudness_.reset();
    measured_ = false;
  }
  recording_ = recording;
  reducesNoise_ = reducesNoise;
  evensOut_ = evensOut;
  if (!reducesNoise) {
    cancel(noiseRun_);
    noise_ = VideoSoundPane::Idle{};
  }
  if (!evensOut) {
    cancel(measureRun_);
    voice_ = VideoSoundPane::Idle{};
  }
  if (!reducesNoise && denoised_) {
    // The loudness was of the noise-reduced voice.
    denoised_ = false;
    loudness_.reset();
    measured_ = false;
    if (evensOut) voice_ = VideoSoundPane::Measuring{};
  }
  if (reducesNoise && !denoised_) {
    // The voice is measured once the noise-reduced one exists: a measurement of the recorded one is of no use.
    cancel(measureRun_);
    if (!noiseRun_) reduceNoise();
    changed();
    return;
  }
  measure();
}

void VideoEditorVoice::reduceNoise() {
  noiseRun_ = Run{++runs_, {}, false};
  noise_ = VideoSoundPane::Reducing{0};
  std::weak_ptr<VideoEditorVoice*> alive = alive_;
  const int run = noiseRun_->id;
  MediaWork::spawn(QStringLiteral("Orbeni.VideoEditor.voice"),
                   [alive, run, recording = recording_, stop = noiseRun_->stop.get_token()] {
                     auto result = VideoVoice::denoised(
                         recording,
                         [alive, run](double fraction) {
                           MainQueue::async([alive, run, fraction] {
                             const auto self = alive.lock();
                             if (!self || !*self || !(*self)->noiseRun_ || (*self)->noiseRun_->id != run) return;
                             if (!std::holds_alternative<VideoSoundPane::Reducing>((*self)->noise_)) return;
                             (*self)->noise_ = VideoSoundPane::Reducing{fraction};
                             (*self)->changed();
                           });
                         },
                         stop);
                     // Opened before it is used: a fresh sidecar may still be damaged or hold no sound.
                     std::expected<std::optional<std::filesystem::path>, VideoExportError> voice =
                         result ? VideoVoice::playableVoice(*result) : std::unexpected(result.error());
                     MainQueue::async([alive, run, result = std::move(voice)] {
                       const auto self = alive.lock();
                       if (self && *self) (*self)->finishNoise(run, result);
                     });
                   });
}

void VideoEditorVoice::finishNoise(int run,
                                   std::expected<std::optional<std::filesystem::path>, VideoExportError> result) {
  if (!noiseRun_ || noiseRun_->id != run) return;
  noiseRun_.reset();
  if (!result) {
    if (wasCancelled(result.error())) return;
    noise_ = VideoSoundPane::Failed{
        L10n::localized(QStringLiteral("The noise couldn't be reduced: %@"), {result.error().errorDescription()})};
    changed();
    return;
  }
  // Without sound in it the recorded voice plays on.
  denoised_ = result->has_value();
  denoisedFile_ = result->value_or(std::filesystem::path());
  loudness_.reset();
  measured_ = false;
  noise_ = VideoSoundPane::Idle{};
  measure();
}

void VideoEditorVoice::measure() {
  if (!evensOut_) {
    changed();
    return;
  }
  if (measured_) {
    showLevel();
    return;
  }
  const bool denoised = reducesNoise_ && denoised_;
  if (measureRun_ && measureRun_->denoised == denoised) {
    changed();
    return;
  }
  cancel(measureRun_);
  measureRun_ = Run{++runs_, {}, denoised};
  voice_ = VideoSoundPane::Measuring{};
  changed();
  std::weak_ptr<VideoEditorVoice*> alive = alive_;
  MediaWork::spawn(QStringLiteral("Orbeni.VideoEditor.voice"),
                   [alive, run = measureRun_->id, recording = recording_, denoised,
                    stop = measureRun_->stop.get_token()] {
                     auto measured = VideoVoice::loudness(recording, denoised, stop);
                     MainQueue::async([alive, run, measured = std::move(measured)] {
                       const auto self = alive.lock();
                       if (self && *self) (*self)->finishMeasure(run, measured);
                     });
                   });
}

void VideoEditorVoice::finishMeasure(int run, std::expected<std::optional<VideoLoudness>, VideoExportError> result) {
  if (!measureRun_ || measureRun_->id != run) return;
  measureRun_.reset();
  if (!result) {
    if (wasCancelled(result.error())) return;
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
