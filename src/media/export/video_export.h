#pragma once

#include "media/export/video_export_error.h"
#include "media/export/video_export_settings.h"
#include "media/export/video_export_task.h"
#include "media/scene/video_edit.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

struct RecordingEvents;

// The exports of an edited recording: each entry returns its cancel handle at once and runs in the background;
// the file appears under its name only when complete, and the completion comes once, on the main thread.
namespace VideoExport {

using Result = std::expected<std::filesystem::path, VideoExportError>;
using Completion = std::function<void(Result)>;
using Progress = std::function<void(double)>;
// The result as the export's own thread has it, before the completion is queued: the file stays where it is until
// the completion has run on the main thread.
using Finished = std::function<void(const Result&)>;
using Events = std::shared_ptr<const RecordingEvents>;
// Fills the partial file; `progress` takes fractions 0...1 from any thread.
using Writer = std::function<std::expected<void, VideoExportError>(
    VideoExportTask& task, const std::filesystem::path& partial, const std::function<void(double)>& progress)>;
using GIFWriter = std::function<std::expected<void, VideoExportError>(
    const std::filesystem::path& source, const VideoEdit& edit, const Events& events, int framesPerSecond,
    VideoResolution resolution, const std::filesystem::path& output, VideoExportTask& task,
    const std::function<void(double)>& progress)>;

inline constexpr int quickGIFFramesPerSecond = 15;

// The GIF writer, installed by the GIF side; absent, GIF exports fail with "GIF export: Not available yet".
GIFWriter& gifWriter();

// A movie, or a GIF when the settings say so (at their frame rate and resolution).
std::shared_ptr<VideoExportTask> export_(const std::filesystem::path& source, const VideoEdit& edit, Events events,
                                         const VideoExportSettings& settings, const std::filesystem::path& destination,
                                         Progress progress, Completion completion);
// Always a GIF.
std::shared_ptr<VideoExportTask> startQuickExport(const std::filesystem::path& source, const VideoEdit& edit,
                                                  Events events, int framesPerSecond, VideoResolution resolution,
                                                  const std::filesystem::path& destination, Progress progress,
                                                  Completion completion);
// Always a movie, whatever format the settings hold; `finished` hears the result first, from the export's thread.
std::shared_ptr<VideoExportTask> runForSharing(const std::filesystem::path& source, const VideoEdit& edit,
                                               Events events, const VideoExportSettings& settings,
                                               const std::filesystem::path& destination, Progress progress,
                                               Completion completion, Finished finished = {});

// The body every entry runs on a thread of its own: guards the source, makes the destination's folder, checks the
// free space, writes a hidden partial file beside the destination and moves it into place. `needed`: the bytes
// to find free before writing; none, a quarter of the source (a movie's estimate). A GIF asks for none here: its
// writer asks for exactly the bytes of its frames before it writes them.
void exportTask(const std::filesystem::path& destination, const std::filesystem::path& source,
                std::shared_ptr<VideoExportTask> task, Writer write, Progress progress, Completion completion,
                std::optional<std::int64_t> needed = std::nullopt, const Finished& finished = {});

// "." + UUID + ".partial." + the destination's extension, beside the destination.
std::filesystem::path partialURL(const std::filesystem::path& destination);

// The movie writer: decodes, renders through the scene, encodes into `output`. Blocks; never on the main thread.
std::expected<void, VideoExportError> writeMovie(const std::filesystem::path& source, const VideoEdit& edit,
                                                 Events events, const VideoExportSettings& settings,
                                                 const std::filesystem::path& output, VideoExportTask& task,
                                                 const std::function<void(double)>& progress);

// How much of the nominal video bit rate a movie of the edited recording with `settings` takes: a second from each
// eighth of what is kept (all of it when that is short), written as one movie as the export writes it, against the
// rate the estimate assumes (screen pictures mostly stand still and take far less). Blocks; never on the main
// thread.
std::expected<double, VideoExportError> sampleMovieRateFactor(const std::filesystem::path& source,
                                                             const VideoEdit& edit, Events events,
                                                             const VideoExportSettings& settings,
                                                             const VideoFileInfo& info);

}  // namespace VideoExport
}  // namespace pictavo
