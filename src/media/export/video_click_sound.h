#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace pictavo {

// The short click heard at recorded clicks: synthesised once into "Pictavo Click 1.caf" (one channel of 48 kHz
// float, 1920 samples) in the user's private sound folder, then read like any other sound.
namespace VideoClickSound {

inline constexpr int sampleRate = 48000;
inline constexpr int sampleCount = 1920;

struct Track {
  std::filesystem::path file;
  std::vector<float> samples;  // mono, 48 kHz
  double duration() const { return double(samples.size()) / sampleRate; }
};

// The 1920 samples, the same on every run.
std::vector<float> synthesize();
// The click file in `folder`, made when missing; a file already there is reused only when it is a regular file of
// ours, never through a link. None when it cannot be made.
std::optional<std::filesystem::path> makeFile(const std::filesystem::path& folder);
// The process's click file under the private caches folder, made on first use; the outcome holds for the process.
std::optional<std::filesystem::path> fileURL();
// The sound read back; none when the file is missing or unreadable.
std::optional<Track> load(const std::optional<std::filesystem::path>& file = fileURL());

}  // namespace VideoClickSound
}  // namespace pictavo
