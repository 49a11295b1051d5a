#pragma once

#include "captions/speech/caption_transcriber.h"

#include <optional>
#include <utility>

namespace pictavo::CaptionTranscriber {

// One run of a recognised result's text, with its time range and confidence when the engine gives them.
struct SpeechRun {
  QString text;
  std::optional<std::pair<double, double>> range;
  std::optional<double> confidence;
};

// The raw words of one result: a timed run starts a word, untimed runs join the word before them (or the next
// one, before the first timed run).
std::vector<CaptionWord> words(const std::vector<SpeechRun>& runs);
// The progress after a result ending at `resultEnd`: from 0.05 to 1 across the recording; none without a
// duration.
std::optional<double> analyzerProgress(double resultEnd, double duration);

// The system speech analyzer with downloaded models does not exist here: always `unavailable`.
std::expected<Words, CaptionError> analyzerWords(const std::filesystem::path& audio, const QString& locale,
                                                 double duration, const Progress& progress);

}  // namespace pictavo::CaptionTranscriber
