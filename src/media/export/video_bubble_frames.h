#pragma once

#include <QImage>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace pictavo {

class MovieReader;

// Camera frames as pictures for the editor's preview and the GIF export, from one open camera recording. Requests
// are served one at a time; a cancel ends the ones still waiting.
class VideoBubbleFrames {
 public:
  static constexpr double tolerance = 1.0 / 60;
  static constexpr int largestSide = 1280;

  // None when the file does not open as a movie.
  static std::unique_ptr<VideoBubbleFrames> open(const std::filesystem::path& camera);
  ~VideoBubbleFrames();

  // The camera track's range in its own seconds.
  double start() const { return start_; }
  double end() const { return end_; }

  // The frame at a camera second (upright, at most 1280 pixels a side); none outside the range, on failure or
  // when cancelled while waiting.
  std::optional<QImage> image(double seconds);
  void cancel();

 private:
  VideoBubbleFrames() = default;
  std::mutex lock_;
  std::unique_ptr<MovieReader> reader_;
  double start_ = 0, end_ = 0;
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace pictavo
