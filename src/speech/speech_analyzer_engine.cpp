#include "speech/speech_analyzer_engine.h"

#include <algorithm>
#include <cmath>

namespace pictavo::Speech {

std::vector<SpeechWord> words(const std::vector<SpeechRun>& runs) {
  std::vector<SpeechWord> out;
  QString pending;
  for (const SpeechRun& run : runs) {
    if (run.range && std::isfinite(run.range->first) && std::isfinite(run.range->second)) {
      out.push_back({std::exchange(pending, QString()) + run.text, run.range->first, run.range->second, run.confidence});
    } else if (!out.empty()) {
      out.back().text += run.text;
    } else {
      pending += run.text;
    }
  }
  return out;
}

std::optional<double> analyzerProgress(double resultEnd, double duration) {
  if (!(duration > 0)) return std::nullopt;
  const double ratio = resultEnd / duration;
  return ratio >= 0 ? 0.05 + 0.95 * std::min(ratio, 1.0) : 0.05;
}

std::expected<HeardWords, SpeechError> analyzerWords(const std::filesystem::path&, const QString&, double,
                                                     const std::function<void(double)>&) {
  return std::unexpected(SpeechError{SpeechError::Kind::unavailable, {}});
}

}  // namespace pictavo::Speech
