#include "media/export/video_voice.h"

#include "foundation/l10n/l10n.h"
#include "media/export/movie_reader.h"
#include "media/export/video_noise_reduction.h"
#include "media/export/video_voice_work.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <charconv>
#include <cmath>

namespace pictavo::VideoVoice {

namespace {

using Json = nlohmann::json;

std::optional<Measured> readMeasured(const std::filesystem::path& file) {
  // A few loudness figures; anything larger is not ours.
  // The recording's own sidecar: never read through a link.
  const auto bytes = FileOps::readUnlinkedFile(file, 64u << 10);
  if (!bytes) return std::nullopt;
  const Json json = json::parseOrDiscarded(*bytes, json::recordLimits);
  if (!json.is_object() || !json.contains("file") || !json["file"].is_string()) return std::nullopt;
  Measured record{QString::fromStdString(json["file"].get<std::string>()), std::nullopt, std::nullopt};
  for (auto [key, slot] : {std::pair{"recorded", &record.recorded}, std::pair{"denoised", &record.denoised}})
    if (json.contains(key)) {
      *slot = VideoLoudness::fromJson(json[key]);
      if (!*slot) return std::nullopt;
    }
  return record;
}

// A value JSON cannot hold (the minus infinity of a silent voice) is never written: the record would not read back.
std::optional<std::string> encodeMeasured(const Measured& record) {
  Json json = {{"file", record.file.toStdString()}};
  for (auto [key, slot] : {std::pair{"recorded", &record.recorded}, std::pair{"denoised", &record.denoised}})
    if (*slot) {
      const auto value = (*slot)->toJson();
      if (!value) return std::nullopt;
      json[key] = *value;
    }
  return json.dump();
}

// Of a regular file only: a link in a recording's folder is none of its files.
std::optional<double> modificationSeconds(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
}

// The recording's microphone, or the sidecar's only voice: the file and its track.
std::expected<std::optional<std::pair<std::filesystem::path, int>>, VideoExportError> voiceTrack(
    const std::filesystem::path& recording, bool denoised) {
  if (denoised) {
    const auto file = sidecar(recording, ".voice.m4a");
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return std::nullopt;
    auto reader = MovieReader::openSound(file);
    if (!reader) return std::unexpected(reader.error());
    if ((*reader)->info().audioRoles.empty()) return std::nullopt;
    return std::pair(file, 0);
  }
  auto reader = MovieReader::open(recording);
  if (!reader) return std::unexpected(reader.error());
  const auto& roles = (*reader)->info().audioRoles;
  for (std::size_t i = 0; i < roles.size(); ++i)
    if (roles[i] == RecordingAudioRole::microphone) return std::pair(recording, int(i));
  return std::nullopt;
}

}  // namespace

std::filesystem::path sidecar(const std::filesystem::path& recording, const char* suffix) {
  return recording.parent_path() / (recording.stem().string() + suffix);
}

std::optional<QString> fileStamp(const std::filesystem::path& recording) {
  std::error_code error;
  const auto size = std::filesystem::file_size(recording, error);
  const auto seconds = modificationSeconds(recording);
  if (error || !seconds) return std::nullopt;
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, *seconds).ptr;
  std::string shortest(text, end);
  if (shortest.find_first_of(".e") == std::string::npos) shortest += ".0";
  return QStringLiteral("%1 %2").arg(qulonglong(size)).arg(QString::fromStdString(shortest));
}

bool isFresh(const std::filesystem::path& voice, const std::filesystem::path& recording) {
  const auto a = modificationSeconds(voice), b = modificationSeconds(recording);
  return a && b && *a >= *b;
}

std::expected<VideoLoudness, VideoExportError> measure(const std::filesystem::path& file, int track,
                                                       std::stop_token stop) {
  auto reader = MovieReader::openSound(file);
  if (!reader) return std::unexpected(reader.error());
  const int channels = std::clamp((*reader)->audioChannels(track), 1, 8);
  VideoLoudnessMeter meter(channels);
  const bool read = (*reader)->readAudio(track, channels, [&](const float* samples, std::size_t frames) {
    meter.process(samples, frames * std::size_t(channels));
    return !stop.stop_requested();
  });
  if (stop.stop_requested()) return std::unexpected(VideoExportError::cancelled());
  if (!read) return std::unexpected(VideoExportError::failed(L10n::localized(QStringLiteral("The recording couldn't be read."))));
  return meter.loudness();
}

std::expected<std::optional<VideoLoudness>, VideoExportError> loudness(const std::filesystem::path& recording,
                                                                       bool denoised, std::stop_token stop) {
  const auto record = sidecar(recording, ".voice.json");
  const auto stamp = fileStamp(recording);
  if (!stamp) return std::nullopt;
  auto stored = readMeasured(record);
  if (stored && stored->file != *stamp) stored.reset();
  if (stored && (denoised ? stored->denoised : stored->recorded)) return denoised ? stored->denoised : stored->recorded;
  const auto track = voiceTrack(recording, denoised);
  if (!track) return std::unexpected(track.error());
  if (!*track) return std::nullopt;
  const auto measured = measure((*track)->first, (*track)->second, stop);
  if (!measured) return std::unexpected(measured.error());
  // Another lookup may have stored the other voice meanwhile: keep it.
  auto latest = readMeasured(record);
  Measured updated = latest && latest->file == *stamp ? *latest : stored ? *stored : Measured{*stamp, {}, {}};
  (denoised ? updated.denoised : updated.recorded) = *measured;
  if (const auto text = encodeMeasured(updated)) (void)FileOps::writeAtomically(record, *text, 0644);
  return *measured;
}

std::expected<std::optional<std::filesystem::path>, VideoExportError> playableVoice(
    const std::filesystem::path& voice) {
  auto sound = MovieReader::openSound(voice);
  if (!sound) return std::unexpected(sound.error());
  if ((*sound)->info().audioRoles.empty()) return std::nullopt;
  return voice;
}

std::expected<std::filesystem::path, VideoExportError> denoised(const std::filesystem::path& recording,
                                                                std::function<void(double)> progress,
                                                                std::stop_token stop) {
  const auto voice = sidecar(recording, ".voice.m4a");
  if (isFresh(voice, recording)) return voice;
  return VideoVoiceWork::shared().run(voice, std::move(progress), [recording, voice](const auto& report,
                                                                         const auto& cancelled) -> VideoVoiceWork::Result {
    auto reader = MovieReader::open(recording);
    if (!reader) return std::unexpected(reader.error());
    const auto& roles = (*reader)->info().audioRoles;
    const auto microphone = std::find(roles.begin(), roles.end(), RecordingAudioRole::microphone);
    if (microphone == roles.end())
      return std::unexpected(VideoExportError::failed(L10n::localized(QStringLiteral("This recording has no microphone."))));
    const auto frames = std::llround((*reader)->info().duration * 48000);
    const auto temporary =
        voice.parent_path() / ("." + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".m4a");
    const auto made = VideoNoiseReduction::run(
        {recording, int(microphone - roles.begin()), frames, temporary, report, cancelled});
    std::error_code error;
    if (!made) {
      std::filesystem::remove(temporary, error);
      return std::unexpected(made.error());
    }
    std::filesystem::rename(temporary, voice, error);
    if (error) {
      std::filesystem::remove(temporary, error);
      return std::unexpected(VideoExportError::system(error.value(), voice));
    }
    return voice;
  }, std::move(stop));
}

}  // namespace pictavo::VideoVoice
