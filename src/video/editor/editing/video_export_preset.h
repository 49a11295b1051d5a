#pragma once

#include "media/export/video_export_settings.h"

#include <QString>

#include <functional>
#include <vector>

namespace pictavo {

struct VideoFileInfo;

// A named rule that turns the file's facts and the current settings into complete export settings.
struct VideoExportPreset {
  using Make = std::function<VideoExportSettings(const VideoFileInfo& info, const VideoExportSettings& current,
                                                 int suggestedFrameRate)>;

  QString name;
  QString detail;
  Make make;

  // Best, 1080p, Small and GIF, in that order.
  static std::vector<VideoExportPreset> all();
};

}  // namespace pictavo
