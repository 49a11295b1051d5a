#pragma once

#include <filesystem>
#include <optional>

namespace pictavo {

struct RecordingEvents;

// The separate camera movie of a recording made with the camera bubble, and the span its video covers.
struct CameraRecording {
  std::filesystem::path file;
  double start = 0;     // seconds of the camera movie's timeline where its picture begins
  double duration = 0;  // seconds of picture

  // Only a file of the recorded name beside the recording counts, whatever folder the events name; none when
  // the camera was drawn into the video, the name is no file name, or the file has no video.
  static std::optional<CameraRecording> lookUp(const std::filesystem::path& recording,
                                               const RecordingEvents* events);
};

}  // namespace pictavo
