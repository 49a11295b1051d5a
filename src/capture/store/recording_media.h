#pragma once

#include <QImage>
#include <QSizeF>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// Facts and pictures read out of a finished recording: movies through FFmpeg, GIFs through giflib. The file
// name's extension alone picks the reader ("gif", any case, for GIFs). Nothing fails as a whole: whatever
// cannot be read is absent. Nothing is cached.
class RecordingMedia {
 public:
  struct Info {
    std::optional<double> duration;  // seconds
    std::optional<QSizeF> pixelSize;  // as displayed, after the movie's display matrix turn
    std::optional<double> framesPerSecond;
    std::optional<QImage> poster;  // the first frame, fitted into 640 x 640
  };

  static constexpr double posterPixelSize = 640;

  // Reads on a worker thread and calls `completion` there, exactly once.
  static void info(const std::filesystem::path& file, std::function<void(Info)> completion);
  // `count` frames (at least one) spread evenly from 0 to just before the end, each fitted into
  // maxPixelSize; the list arrives on the main thread.
  static void frames(const std::filesystem::path& file, int count, double duration, double maxPixelSize,
                     std::function<void(std::vector<std::optional<QImage>>)> completion);

  // The same work, synchronously, on the calling thread.
  static Info readInfo(const std::filesystem::path& file);
  static std::vector<std::optional<QImage>> readFrames(const std::filesystem::path& file, int count, double duration,
                                                       double maxPixelSize);

  static bool isGIF(const std::filesystem::path& file);
  // The times a filmstrip of `count` frames samples: j * duration / n for j in 0..n-1, n at least 1.
  static std::vector<double> frameTimes(int count, double duration);
  // The image indices a GIF filmstrip of `count` frames takes from `imageCount` images.
  static std::vector<int> gifFrameIndices(int count, int imageCount);
  // The playing time a GIF frame counts with: delays under 0.02 s (and missing ones) play as 0.1 s.
  static double gifFrameDelay(std::optional<double> declared);
};

}  // namespace pictavo
