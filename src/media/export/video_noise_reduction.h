#pragma once

#include "media/export/video_export_error.h"

#include <expected>
#include <filesystem>
#include <functional>

namespace pictavo {

// The voice of a recording with its background noise reduced (FFmpeg's afftdn, run offline), written as an AAC
// file: mono, 48 kHz, 128 kbit/s, exactly `frames` samples long and lined up with the recording.
namespace VideoNoiseReduction {

// Output trails input by half of afftdn's 50 ms analysis frame.
inline constexpr int latencyFrames = 1200;

struct Job {
  std::filesystem::path recording;
  int microphoneTrack = 0;
  std::int64_t frames = 0;  // the recording's duration at 48 kHz
  std::filesystem::path output;
  std::function<void(double)> progress;      // rising fractions, the last exactly 1
  std::function<bool()> cancelled;
};

std::expected<void, VideoExportError> run(const Job& job);

}  // namespace VideoNoiseReduction
}  // namespace pictavo
