#pragma once

#include <QImage>

#include <filesystem>
#include <memory>
#include <optional>

namespace pictavo {

class VideoBubbleFrames;
struct RecordingEvents;

// The camera bubble's picture at a moment of the recording, from the separate camera movie beside it; none
// where the camera has no footage. Missing or unreadable footage is not an error: the bubble is left empty.
class VideoBubbleCamera {
 public:
  // None when no camera movie belongs to the recording.
  static std::unique_ptr<VideoBubbleCamera> open(const std::filesystem::path& recording, const RecordingEvents* events);
  ~VideoBubbleCamera();

  std::optional<QImage> picture(double sourceTime);
  void cancel();

 private:
  VideoBubbleCamera() = default;
  std::unique_ptr<VideoBubbleFrames> frames_;
  double start_ = 0;
  double duration_ = 0;
};

}  // namespace pictavo
