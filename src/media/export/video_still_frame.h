#pragma once

#include "foundation/errors/platform_error.h"
#include "media/export/video_export_settings.h"

#include <QImage>

#include <expected>
#include <filesystem>
#include <memory>

namespace pictavo {

struct RecordingEvents;
struct VideoEdit;

namespace VideoExport {

// One moment of a recording (source seconds, kept within the movie) as it looks after editing, at the size a
// movie export with these settings would have. An edit that draws nothing over the picture gives the recorded
// frame itself, at most that size. Blocks; never on the main thread.
std::expected<QImage, PlatformError> renderStill(const std::filesystem::path& source, const VideoEdit& edit,
                                                 std::shared_ptr<const RecordingEvents> events,
                                                 VideoResolution resolution, VideoCodec codec, int framesPerSecond,
                                                 double time);

}  // namespace VideoExport
}  // namespace pictavo
