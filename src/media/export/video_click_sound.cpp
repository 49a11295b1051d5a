#include "media/export/video_click_sound.h"

#include "platform/paths/app_paths.h"

#include <QUuid>

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>

namespace pictavo::VideoClickSound {

namespace {

constexpr const char* clickFileName = "Pictavo Click 1.caf";

bool isOwnRegularFile(const std::filesystem::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

bool writeClickFile(const std::filesystem::path& file, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!sound) return false;
  const auto written = sf_write_float(sound, samples.data(), sf_count_t(samples.size()));
  return sf_close(sound) == 0 && written == sf_count_t(samples.size());
}

}  // namespace

std::vector<float> synthesize() {
  std::vector<float> samples(sampleCount);
  std::uint32_t state = 625341585u;
  float previous = 0, peak = 0;
  for (int i = 0; i < sampleCount; ++i) {
    const double t = double(i) / sampleRate;
    state = state * 1664525u + 1013904223u;
    const float n = float(std::int32_t(state)) * 0x1p-31f;
    const float noise = (n - previous) * float(std::exp(-t / 0.0012));
    previous = n;
    const auto tone = float(0.5 * std::sin(14451.326206513048 * t) * std::exp(-t / 0.003) +
                            0.35 * std::sin(5340.707511102648 * t) * std::exp(-t / 0.007));
    const double fade = std::min((0.04 - t) / 0.005, 1.0);
    samples[i] = float((tone + 0.4f * noise) * fade);
    peak = std::max(peak, std::abs(samples[i]));
  }
  const float scale = 0.5f / std::max(peak, 0.0001f);
  for (float& s : samples) s *= scale;
  return samples;
}

std::optional<std::filesystem::path> makeFile(const std::filesystem::path& folder) {
  // Ours, and closed to others before anything in it is trusted.
  if (!AppPaths::ensurePrivateFolder(folder) || ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  const auto final = folder / clickFileName;
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(final, error)))
    return isOwnRegularFile(final) ? std::optional(final) : std::nullopt;
  const auto temporary =
      folder / ("Pictavo Click " + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".caf");
  if (!writeClickFile(temporary, synthesize())) {
    std::filesystem::remove(temporary, error);
    return std::nullopt;
  }
  std::filesystem::rename(temporary, final, error);
  if (error) std::filesystem::remove(temporary, error);
  return isOwnRegularFile(final) ? std::optional(final) : std::nullopt;
}

std::optional<std::filesystem::path> fileURL() {
  static const auto made = makeFile(AppPaths::caches() / "Sounds");
  return made;
}

std::optional<Track> load(const std::optional<std::filesystem::path>& file) {
  if (!file) return std::nullopt;
  SF_INFO info{};
  SNDFILE* sound = sf_open(file->c_str(), SFM_READ, &info);
  if (!sound) return std::nullopt;
  Track track{*file, {}};
  if (info.channels == 1 && info.frames > 0 && info.frames <= sampleRate) {
    track.samples.resize(std::size_t(info.frames));
    track.samples.resize(std::size_t(std::max<sf_count_t>(sf_read_float(sound, track.samples.data(), info.frames), 0)));
  }
  sf_close(sound);
  if (track.samples.empty()) return std::nullopt;
  return track;
}

}  // namespace pictavo::VideoClickSound
