#pragma once

#include "media/export/video_loudness.h"
#include "video/inspector/video_sound_pane.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace pictavo {

// The editor's voice work: the noise-reduced voice made beside the recording, then the voice measured for evening
// out, each reported to the Sound pane as it goes. Work a new start no longer needs is cancelled, work it still
// needs goes on, and what is done is kept; closing cancels everything. The blocking work runs on media threads,
// so quitting waits for them.
class VideoEditorVoice {
 public:
  using Voice = VideoSoundPane::Voice;

  VideoEditorVoice();
  ~VideoEditorVoice();

  // After loading, after either switch changed and after an undo that changed either.
  void start(const std::filesystem::path& recording, bool hasMicrophone, bool reducesNoise, bool evensOut);

  const Voice& voiceState() const { return voice_; }
  const Voice& noiseState() const { return noise_; }
  // Whether the noise-reduced voice is made and in use.
  bool hasDenoisedVoice() const { return denoised_; }
  // The noise-reduced voice file in use (its first audio track), for the preview to play in place of the
  // recorded microphone.
  std::optional<std::filesystem::path> denoisedVoice() const {
    return denoised_ ? std::optional(denoisedFile_) : std::nullopt;
  }
  const std::optional<VideoLoudness>& loudness() const { return loudness_; }
  // Whether noise is being reduced or the voice measured now.
  bool isReducing() const { return noiseRun_.has_value(); }
  bool isMeasuring() const { return measureRun_.has_value(); }

  // The states changed: the Sound pane shows them (and the mix follows a new loudness).
  std::function<void()> onChange;

 private:
  // One piece of background work: its answers count only while it is still the one of its kind.
  struct Run {
    int id = 0;
    std::stop_source stop;
    bool denoised = false;  // a measurement: of the noise-reduced voice
  };
  void reduceNoise();
  void measure();
  void finishNoise(int run, std::expected<std::optional<std::filesystem::path>, VideoExportError> result);
  void finishMeasure(int run, std::expected<std::optional<VideoLoudness>, VideoExportError> result);
  static void cancel(std::optional<Run>& run);
  void showLevel();
  void changed();

  std::filesystem::path recording_;
  bool reducesNoise_ = false;
  bool evensOut_ = false;
  Voice voice_ = VideoSoundPane::Idle{};
  Voice noise_ = VideoSoundPane::Idle{};
  bool denoised_ = false;
  std::filesystem::path denoisedFile_;
  std::optional<VideoLoudness> loudness_;
  bool measured_ = false;
  std::optional<Run> noiseRun_;
  std::optional<Run> measureRun_;
  int runs_ = 0;
  std::shared_ptr<VideoEditorVoice*> alive_;
};

}  // namespace pictavo
