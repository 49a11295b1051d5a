#pragma once

#include "speech/speech_words.h"

#include <atomic>
#include <expected>
#include <filesystem>

namespace pictavo::Speech {

// Copies the microphone track of a recording movie into a new CAF file (16 kHz, mono, 16-bit), gaps in the
// track filled with silence so that file time is recording time. The file is made afresh, private (0600), never
// through a link. Gives the recording's duration (0 when unknown). Stops at the next piece once `cancelled`.
std::expected<double, SpeechError> microphoneAudio(const std::filesystem::path& movie,
                                                   const std::filesystem::path& destination,
                                                   const std::atomic<bool>& cancelled);

}  // namespace pictavo::Speech
