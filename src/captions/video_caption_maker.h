#pragma once

#include "captions/caption_transcriber.h"

#include <atomic>
#include <functional>
#include <memory>

namespace pictavo {

// The video editor's caption operations: the languages to offer, whether one can be transcribed now, and the
// transcription of a recording. Each runs off the main thread and completes on it; progress comes from the
// working thread. A caller may build a maker of its own operations (tests do).
struct VideoCaptionMaker {
  using Result = std::expected<RecordingCaptions, CaptionError>;
  // Setting it stops the transcription at its next step.
  using Cancel = std::shared_ptr<std::atomic<bool>>;

  std::function<void(std::function<void(QStringList)> done)> languages;
  std::function<void(const QString& locale, std::function<void(CaptionTranscriber::Availability)> done)> availability;
  std::function<Cancel(const std::filesystem::path& movie, const QString& locale, std::optional<double> duration,
                       CaptionTranscriber::Progress progress, std::function<void(Result)> done)>
      transcribe;

  // The caption transcriber's operations.
  static VideoCaptionMaker live();
  // The one maker the editor uses; starts as live().
  static VideoCaptionMaker& shared();
};

}  // namespace pictavo
