#pragma once

#include "media/export/video_export_error.h"
#include "media/export/video_export_settings.h"
#include "media/export/video_export_task.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

namespace pictavo {

struct RecordingEvents;
struct VideoEdit;

namespace VideoExport {

// Writes the edited recording as a looping GIF into `output`: at most 30 frames a second of the first 30 s, each
// frame rendered with the edit, encoded on up to four threads and joined in order. Blocks; never on the main
// thread. Once `task` is cancelled every failure is `cancelled`, and nothing is written.
std::expected<void, VideoExportError> writeGIF(const std::filesystem::path& source, const VideoEdit& edit,
                                               const std::shared_ptr<const RecordingEvents>& events,
                                               int framesPerSecond, VideoResolution resolution,
                                               const std::filesystem::path& output, VideoExportTask& task,
                                               const std::function<void(double)>& progress);

// What a GIF of the edited recording takes per output pixel and frame: `samples` frames spread over what it
// covers, each drawn and encoded as the export draws and encodes it. Blocks; never on the main thread.
std::expected<double, VideoExportError> sampleGIFBytesPerPixel(const std::filesystem::path& source,
                                                              const VideoEdit& edit,
                                                              const std::shared_ptr<const RecordingEvents>& events,
                                                              VideoResolution resolution, int samples = 4);

}  // namespace VideoExport
}  // namespace pictavo
