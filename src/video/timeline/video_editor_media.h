#pragma once

#include <QImage>
#include <QSize>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace pictavo {

class MovieReader;

// Still frames of one movie for the filmstrip, at most 96 pixels high and upright; a frame already decoded within
// the tolerance of a requested time is used again instead of seeking. Used from one thread.
class VideoFrameGenerator {
 public:
  ~VideoFrameGenerator();
  VideoFrameGenerator(VideoFrameGenerator&&) noexcept;
  // The frame shown at `seconds`, scaled to fit maximumSize(); a null image when none can be read.
  QImage image(double seconds);
  QSize maximumSize() const { return maximumSize_; }

 private:
  friend struct VideoEditorMedia;
  VideoFrameGenerator() = default;
  std::unique_ptr<MovieReader> reader_;
  QSize maximumSize_;
  double tolerance_ = 0;
  std::optional<double> lastTime_;
  QImage last_;
};

// What the filmstrip and the waveform lanes draw, read from a recording's movie through the movie reader. Calls
// may run on any thread; each stops promptly once `stop` is requested.
struct VideoEditorMedia {
  // None when the file cannot be read as a movie with video. HDR frames arrive tone-mapped by the reader.
  static std::optional<VideoFrameGenerator> frameGenerator(const std::filesystem::path& url, bool isHDR, double width,
                                                           double height, double tolerance);
  // `count` frames at the middles of equal slots of the duration, in order; frames that cannot be made are left
  // out, and a stop returns what was made so far.
  static std::vector<QImage> frames(const std::filesystem::path& url, int count, bool isHDR, double duration,
                                    double width, double height, std::stop_token stop = {});
  // `count` peak levels (0...1, the loudest at least 0.05 counts as full) of the audio track at `track` among the
  // file's audio tracks; none when the track cannot be read to its end, or on a stop.
  static std::optional<std::vector<float>> waveform(const std::filesystem::path& url, int track, int count,
                                                    double duration, std::stop_token stop = {});
};

}  // namespace pictavo
