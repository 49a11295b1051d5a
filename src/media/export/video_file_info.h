#pragma once

#include "media/export/recording_audio_role.h"
#include "media/export/video_export_error.h"

#include <QSizeF>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <cstdint>
#include <vector>

namespace pictavo {

// Facts of one movie file, read before it is exported.
struct VideoFileInfo {
  double duration = 0;       // seconds
  QSizeF pixelSize;          // pixels
  double framesPerSecond = 0;
  std::int64_t byteCount = 0;
  std::vector<RecordingAudioRole> audioRoles;  // one per audio track, in track order
  bool isHDR = false;

  bool operator==(const VideoFileInfo&) const = default;

  // Read through the movie reader; `noVideo` for a file without video, the reader's reason otherwise.
  static std::expected<VideoFileInfo, VideoExportError> load(const std::filesystem::path& file);

  bool hasMicrophone() const { return std::ranges::find(audioRoles, RecordingAudioRole::microphone) != audioRoles.end(); }
  bool hasSystemAudio() const {
    return std::ranges::find(audioRoles, RecordingAudioRole::systemAudio) != audioRoles.end();
  }
};

}  // namespace pictavo
