#pragma once

#include "capture/engine/recording/recording_models.h"
#include "foundation/raw_value.h"

#include <QSizeF>

#include <cstdint>
#include <optional>
#include <vector>

namespace pictavo {

struct VideoEdit;
struct VideoFileInfo;
struct VideoLook;

// The upper bound of an export's shorter side.
enum class VideoResolution { original, hd1080, hd720, sd480 };

template <>
struct RawValues<VideoResolution> {
  static constexpr auto entries = rawValueTable<VideoResolution, std::string_view>(
      {{VideoResolution::original, "original"}, {VideoResolution::hd1080, "hd1080"},
       {VideoResolution::hd720, "hd720"}, {VideoResolution::sd480, "sd480"}});
};

std::optional<int> maximumShortSide(VideoResolution resolution);
// The resolutions worth offering for a source: original, then each bound below its shorter side.
std::vector<VideoResolution> resolutionChoices(QSizeF sourceSize);

struct VideoExportSettings {
  static constexpr int frameRates[] = {120, 60, 30, 15};
  static constexpr int gifMaximumFrameRate = 30;
  // As `framesPerSecond`: a movie at the recording's own rate: the one its events name when offered, else the nearest
  // of `frameRates` to the file's.
  static constexpr int recordedFrameRate = 0;

  RecordingFormat format = RecordingFormat::video;
  VideoResolution resolution = VideoResolution::original;
  int framesPerSecond = 30;
  VideoQuality quality = VideoQuality::standard;
  VideoCodec codec = VideoCodec::h264;
  bool keepsHDR = false;

  bool operator==(const VideoExportSettings&) const = default;

  static VideoExportSettings standard() { return {}; }
  static std::vector<int> frameRateChoices(double sourceFPS);
  static int suggestedFrameRate(bool hasMotion, double sourceFPS);
  // The one of `frameRates` nearest `sourceFPS` (the higher on a tie); 30 for a rate that is not known.
  static int nearestFrameRate(double sourceFPS);
  // `framesPerSecond` for a source of `sourceFPS`: its own, or the source's for `recordedFrameRate`.
  int frameRateFor(double sourceFPS) const;

  QString fileExtension() const;
  // Whole even sides of at least 2: the shorter side within the resolution, a GIF at most 1280 wide, a movie
  // within its codec's limits.
  QSizeF pixelSize(QSizeF canvas) const;
  // The frame size of an export of a source laid out with `look` (a plain one when none).
  QSizeF outputSize(const std::optional<VideoLook>& look, QSizeF sourceSize) const;
  // Bytes an export of `edit` over the file is likely to take: the bit rate (plus audio unless every track is
  // muted) over the edited length, or for a GIF a cost per pixel and frame within its length and rate limits: the
  // one measured on frames of this edit when given, else a fixed one. A movie's video takes `movieRateFactor` of
  // the nominal rate: what a sample of this edit was measured to take (VideoExport::sampleMovieRateFactor).
  std::int64_t estimatedByteCount(const VideoEdit& edit, const VideoFileInfo& info,
                                  std::optional<double> gifBytesPerPixelFrame = std::nullopt,
                                  double movieRateFactor = 1.0) const;
  // The bytes of a movie's sound over the edited length: none when every track is muted.
  static double audioBytes(const VideoEdit& edit, const VideoFileInfo& info);
};

}  // namespace pictavo
