#pragma once

#include "media/export/recording_audio_role.h"
#include "media/export/video_export_error.h"
#include "media/export/video_export_task.h"
#include "media/export/video_loudness.h"
#include "media/scene/video_edit.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

namespace pictavo {

// The voice an export uses: the noise-reduced voice in place of the recorded microphone when the edit reduces
// noise, and the loudness that evens it out when the edit asks for that.
struct VoicePreparation {
  std::optional<std::filesystem::path> voice;  // a sound file whose first audio track is the voice
  std::optional<VideoLoudness> loudness;

  bool operator==(const VoicePreparation&) const = default;

  // The voice sidecar as a sound file with an audio track; none when missing or without sound, the reader's error
  // when it cannot be read.
  static std::expected<std::optional<std::filesystem::path>, VideoExportError> voiceTrack(
      const std::filesystem::path& recording);
  // Noise reduction and measuring fail quietly (the export goes on without them); a cancel ends it as cancelled.
  static std::expected<VoicePreparation, VideoExportError> prepare(const std::filesystem::path& recording,
                                                                   const VideoEdit& edit,
                                                                   const std::vector<RecordingAudioRole>& roles,
                                                                   const VideoExportTask& task);
};

}  // namespace pictavo
