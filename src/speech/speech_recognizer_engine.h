#pragma once

#include "speech/speech_words.h"

#include <QString>

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>

namespace pictavo::Speech {

// Whether the on-device recogniser serves a language (its installed model's).
bool recognizerServes(const QString& locale);

// The whole file decoded as one utterance by the on-device recogniser, its words as the decoder times them;
// silence gives no words, not an error. `progress` hears the share of the sound read so far, 0 to 1, each time
// it grows by a whole percent.
std::expected<HeardWords, SpeechError> recognizerWords(const std::filesystem::path& audio, const QString& locale,
                                                       const std::atomic<bool>& cancelled,
                                                       const std::function<void(double)>& progress = {});

}  // namespace pictavo::Speech
