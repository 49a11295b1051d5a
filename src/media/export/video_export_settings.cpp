#include "media/export/video_export_settings.h"

#include "capture/engine/recording/recording_writer.h"
#include "media/export/video_edit_export.h"
#include "media/export/video_file_info.h"
#include "media/scene/video_scene_canvas.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

std::optional<int> maximumShortSide(VideoResolution resolution) {
  switch (resolution) {
    case VideoResolution::original: return std::nullopt;
    case VideoResolution::hd1080: return 1080;
    case VideoResolution::hd720: return 720;
    case VideoResolution::sd480: return 480;
  }
  return std::nullopt;
}

std::vector<VideoResolution> resolutionChoices(QSizeF sourceSize) {
  const double shorter = std::min(sourceSize.width(), sourceSize.height());
  std::vector<VideoResolution> out = {VideoResolution::original};
  for (VideoResolution r : {VideoResolution::hd1080, VideoResolution::hd720, VideoResolution::sd480})
    if (shorter > *maximumShortSide(r)) out.push_back(r);
  return out;
}

std::vector<int> VideoExportSettings::frameRateChoices(double sourceFPS) {
  std::vector<int> out;
  for (int rate : frameRates)
    if (sourceFPS > 90 || rate <= 60) out.push_back(rate);
  return out;
}

int VideoExportSettings::suggestedFrameRate(bool hasMotion, double sourceFPS) {
  return hasMotion || sourceFPS > 45 ? 60 : 30;
}

int VideoExportSettings::nearestFrameRate(double sourceFPS) {
  if (!std::isfinite(sourceFPS) || sourceFPS <= 0) return 30;
  int nearest = frameRates[0];
  for (int rate : frameRates)
    if (std::abs(rate - sourceFPS) < std::abs(nearest - sourceFPS)) nearest = rate;
  return nearest;
}

int VideoExportSettings::frameRateFor(double sourceFPS) const {
  return framesPerSecond == recordedFrameRate ? nearestFrameRate(sourceFPS) : framesPerSecond;
}

QString VideoExportSettings::fileExtension() const {
  return format == RecordingFormat::gif ? QStringLiteral("gif") : QStringLiteral("mp4");
}

namespace {

// 2 x floor(side / 2), at least 2. The scaled sides come out of divisions and a square root, so a side that is
// exactly even in real numbers can land a hair below it in doubles: the tolerance keeps it.
double evenSide(double side) { return std::max(2.0, 2 * std::floor(side / 2 + 1e-6)); }

}  // namespace

QSizeF VideoExportSettings::pixelSize(QSizeF canvas) const {
  const double w = canvas.width(), h = canvas.height();
  if (!std::isfinite(w) || !std::isfinite(h) || w < 2 || h < 2) return {2, 2};
  const auto bound = maximumShortSide(resolution);
  const double f = bound ? std::min(*bound / std::min(w, h), 1.0) : 1.0;
  double s = f;
  if (format == RecordingFormat::gif) {
    s = std::min(1280 / w, f);
  } else {
    const bool hevc = codec == VideoCodec::hevc;
    const double pixels = hevc ? 35'389'440 : 9'437'184, longest = hevc ? 8192 : 4096;
    const double W = w * f, H = h * f;
    s = f * std::min(std::sqrt(pixels / (W * H)), std::min(longest / std::max(W, H), 1.0));
  }
  return {evenSide(w * s), evenSide(h * s)};
}

QSizeF VideoExportSettings::outputSize(const std::optional<VideoLook>& look, QSizeF sourceSize) const {
  return pixelSize(VideoSceneCanvas::size(look.value_or(VideoLook{}), sourceSize));
}

double VideoExportSettings::audioBytes(const VideoEdit& edit, const VideoFileInfo& info) {
  constexpr double audioBitRate = 128'000;
  if (std::ranges::none_of(info.audioRoles, [&](RecordingAudioRole role) { return !VideoEditExport::mutes(edit, role); }))
    return 0;
  return VideoEditExport::outputDuration(edit, info.duration) * audioBitRate * 0.125;
}

std::int64_t VideoExportSettings::estimatedByteCount(const VideoEdit& edit, const VideoFileInfo& info,
                                                     std::optional<double> gifBytesPerPixelFrame,
                                                     double movieRateFactor) const {
  constexpr double gifFixedBytesPerPixelFrame = 0.2, gifMaximumDuration = 30;
  const QSizeF shown = edit.croppedSize(info.pixelSize);
  const QSizeF size = pixelSize(VideoSceneCanvas::size(edit.look.value_or(VideoLook{}), shown));
  const double seconds = VideoEditExport::outputDuration(edit, info.duration);
  double bytes = 0;
  if (format == RecordingFormat::gif) {
    bytes = size.width() * size.height() * std::min(gifMaximumDuration, seconds) *
            std::min(framesPerSecond, gifMaximumFrameRate) * gifBytesPerPixelFrame.value_or(gifFixedBytesPerPixelFrame);
  } else {
    const double bits = double(RecordingWriter::exportBitRate(framesPerSecond, quality, codec, size.width(), size.height()));
    bytes = seconds * bits * movieRateFactor * 0.125 + audioBytes(edit, info);
  }
  return std::isfinite(bytes) && bytes > 0 ? static_cast<std::int64_t>(bytes) : 0;
}

}  // namespace pictavo
