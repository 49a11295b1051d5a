#include "media/export/voice_preparation.h"

#include "media/export/movie_reader.h"
#include "media/export/video_voice.h"

#include <algorithm>

namespace pictavo {

std::expected<std::optional<std::filesystem::path>, VideoExportError> VoicePreparation::voiceTrack(
    const std::filesystem::path& recording) {
  const auto file = VideoVoice::sidecar(recording, ".voice.m4a");
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return std::nullopt;
  auto reader = MovieReader::openSound(file);
  if (!reader) return std::unexpected(reader.error());
  if ((*reader)->info().audioRoles.empty()) return std::nullopt;
  return file;
}

std::expected<VoicePreparation, VideoExportError> VoicePreparation::prepare(
    const std::filesystem::path& recording, const VideoEdit& edit, const std::vector<RecordingAudioRole>& roles,
    const VideoExportTask& task) {
  if (std::ranges::find(roles, RecordingAudioRole::microphone) == roles.end() || edit.mutesMicrophone) return {};
  if (!edit.reducesNoise && !edit.evensOutVoice) return {};
  VoicePreparation prepared;
  if (edit.reducesNoise) {
    if (VideoVoice::denoised(recording)) {
      auto track = voiceTrack(recording);
      if (!track) return std::unexpected(track.error());
      prepared.voice = *track;
    }
    if (task.isCancelled()) return std::unexpected(VideoExportError::cancelled());
    if (!edit.evensOutVoice) return prepared;
  } else if (task.isCancelled()) {
    return std::unexpected(VideoExportError::cancelled());
  }
  if (auto measured = VideoVoice::loudness(recording, prepared.voice.has_value()); measured) prepared.loudness = *measured;
  if (task.isCancelled()) return std::unexpected(VideoExportError::cancelled());
  return prepared;
}

}  // namespace pictavo
