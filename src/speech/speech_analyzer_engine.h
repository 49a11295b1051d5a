#pragma once

#include "speech/speech_words.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo::Speech {

// One run of a recognised result's text, with its time range and confidence when the engine gives them.
struct SpeechRun {
  QString text;
  std::optional<std::pair<double, double>> range;
  std::optional<double> confidence;
};

// The raw words of one result: a timed run starts a word, untimed runs join the word before them (or the next
// one, before the first timed run).
std::vector<SpeechWord> words(const std::vector<SpeechRun>& runs);
// The progress after a result ending at `resultEnd`: from 0.05 to 1 across the recording; none without a
// duration.
std::optional<double> analyzerProgress(double resultEnd, double duration);

// The system speech analyzer with downloaded models does not exist here: always `unavailable`.
std::expected<HeardWords, SpeechError> analyzerWords(const std::filesystem::path& audio, const QString& locale,
                                                     double duration, const std::function<void(double)>& progress);

}  // namespace pictavo::Speech
