#include "app/video_export_installation.h"

#include "capture/store/recording_actions.h"
#include "platform/paths/app_paths.h"
#include "video/export/gif_export.h"
#include "video/export/video_export.h"
#include "video/scene/video_edit.h"

namespace pictavo {
namespace {

// A fresh private folder for each quick GIF, so its name can be the plain title.
std::expected<std::filesystem::path, PlatformError> quickGIFDestination() {
  auto folder = AppPaths::makeTemporaryFolder("Orbeni-Exports", AppPaths::TemporarySize::large);
  if (!folder) return std::unexpected(PlatformError::fromPosix(folder.error()));
  return *folder / "Pictavo Recording.gif";
}

}  // namespace

void installVideoExport() {
  VideoExport::gifWriter() = VideoExport::writeGIF;
  RecordingHooks::makeGIF() = [](const std::filesystem::path& recording, const nlohmann::json& editJSON,
                                 RecordingHooks::Rendered done) {
    const auto destination = quickGIFDestination();
    if (!destination) return done(std::unexpected(destination.error()));
    const auto edit = VideoEdit::fromJson(editJSON);
    VideoExport::startQuickExport(recording, edit.value_or(VideoEdit{}), nullptr,
                                  VideoExport::quickGIFFramesPerSecond, VideoResolution::original, *destination, {},
                                  [done = std::move(done)](VideoExport::Result result) {
                                    if (!result) return done(std::unexpected(result.error().platformError()));
                                    done(*result);
                                  });
  };
}

}  // namespace pictavo
