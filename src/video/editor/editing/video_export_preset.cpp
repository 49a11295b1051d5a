#include "video/editor/editing/video_export_preset.h"

#include "foundation/l10n/l10n.h"
#include "media/export/video_file_info.h"

#include <algorithm>

namespace pictavo {

namespace {

// The movie default at high quality and the suggested rate, at `resolution` when the recorded picture offers it.
VideoExportSettings moviePreset(const VideoFileInfo& info, int suggestedFrameRate, VideoResolution resolution,
                                VideoQuality quality, VideoCodec codec) {
  VideoExportSettings settings;
  const auto offered = resolutionChoices(info.pixelSize);
  settings.resolution =
      std::ranges::find(offered, resolution) != offered.end() ? resolution : VideoResolution::original;
  settings.framesPerSecond = suggestedFrameRate;
  settings.quality = quality;
  settings.codec = codec;
  return settings;
}

}  // namespace

std::vector<VideoExportPreset> VideoExportPreset::all() {
  using L10n::localized;
  return {
      {localized(QStringLiteral("Best")), localized(QStringLiteral("Original size, high quality")),
       [](const VideoFileInfo& info, const VideoExportSettings&, int fps) {
         return moviePreset(info, fps, VideoResolution::original, VideoQuality::high, VideoCodec::h264);
       }},
      {QStringLiteral("1080p"), localized(QStringLiteral("1080p, high quality, for uploading")),
       [](const VideoFileInfo& info, const VideoExportSettings&, int fps) {
         return moviePreset(info, fps, VideoResolution::hd1080, VideoQuality::high, VideoCodec::h264);
       }},
      {localized(QStringLiteral("Small")), localized(QStringLiteral("720p HEVC, for messages and email")),
       [](const VideoFileInfo& info, const VideoExportSettings&, int fps) {
         return moviePreset(info, fps, VideoResolution::hd720, VideoQuality::small, VideoCodec::hevc);
       }},
      {localized(QStringLiteral("GIF")), localized(QStringLiteral("An animated GIF at 15 fps")),
       [](const VideoFileInfo&, const VideoExportSettings& current, int) {
         VideoExportSettings settings;
         settings.format = RecordingFormat::gif;
         settings.framesPerSecond = 15;
         settings.quality = current.quality;
         settings.codec = current.codec;
         return settings;
       }},
  };
}

}  // namespace pictavo
