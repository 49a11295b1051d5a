#pragma once

#include "media/scene/video_scene_captions.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace pictavo {

struct VideoEdit;

// The captions an export burns in. The captions code lives above the export, so the application installs the
// loader that finds a recording's captions beside its movie.
namespace VideoExportCaptions {

// The captions of the movie at `movie` for an edit of a source this many seconds long; none when it has none.
using Loader = std::function<std::shared_ptr<const VideoSceneCaptions>(const std::filesystem::path& movie,
                                                                        const VideoEdit& edit, double sourceDuration)>;
Loader& loader();

// None unless the edit burns its captions in and a loader is installed.
std::shared_ptr<const VideoSceneCaptions> load(const std::filesystem::path& movie, const VideoEdit& edit,
                                               double sourceDuration);

}  // namespace VideoExportCaptions

}  // namespace pictavo
