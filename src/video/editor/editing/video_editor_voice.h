#pragma once

#include "media/export/video_loudness.h"
#include "video/inspector/video_sound_pane.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

// The editor's voice work: the noise-reduced voice made beside the recording, then the voice measured for evening
// out, each reported to the Sound pane as it goes. One run at a time; a new start makes the older one's answers
// void. The blocking work runs on a media thread, so quitting waits for it.
class VideoEditorVoice {
 public:
  using Voice = VideoSoundPane::Voice;

  VideoEditorVoice();
  ~VideoEditorVoice();

  // After loading, after either switch changed and after an undo.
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

  // The states changed: the Sound pane shows them (and the mix follows a new loudness).
  std::function<void()> onChange;

 private:
  struct Run;
  void finishNoise(int generation, std::expected<std::filesystem::path, VideoExportError> result);
  void finishMeasure(int generation, std::expected<std::optional<VideoLoudness>, VideoExportError> result);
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
  int generation_ = 0;
  std::shared_ptr<VideoEditorVoice*> alive_;
};

}  // namespace pictavo
