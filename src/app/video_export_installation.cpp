#include "app/video_export_installation.h"

#include "captions/caption_renderer.h"
#include "captions/caption_transcriber.h"
#include "capture/store/recording_actions.h"
#include "media/export/gif_export.h"
#include "media/export/quick_export.h"
#include "media/export/video_export.h"
#include "media/export/video_export_captions.h"
#include "media/scene/video_edit.h"
#include "media/scene/video_time_map.h"

#include <QThreadPool>

namespace pictavo {

void installVideoExport() {
  VideoExport::gifWriter() = VideoExport::writeGIF;
  // Audio a transcription left behind when the application ended in the middle of it.
  QThreadPool::globalInstance()->start(CaptionTranscriber::sweepLeftovers);
  VideoExportCaptions::loader() = [](const std::filesystem::path& movie, const VideoEdit& edit,
                                     double sourceDuration) -> std::shared_ptr<const VideoSceneCaptions> {
    const auto captions = RecordingCaptions::loadForVideo(movie);
    if (!captions) return nullptr;
    const VideoTimeMap map(edit, sourceDuration);
    return std::make_shared<const CaptionRenderer>(*captions, &map);
  };
  RecordingHooks::makeGIF() = [](const std::filesystem::path& recording, const nlohmann::json& editJSON,
                                 RecordingHooks::Rendered done) {
    const auto destination =
        QuickExport::quickExportURL(QString::fromLatin1(QuickExport::defaultExportTitle), QStringLiteral("gif"));
    const auto edit = VideoEdit::fromJson(editJSON);
    VideoExport::startQuickExport(recording, edit.value_or(VideoEdit{}), nullptr,
                                  VideoExport::quickGIFFramesPerSecond, VideoResolution::original, destination, {},
                                  [done = std::move(done)](VideoExport::Result result) {
                                    if (!result) return done(std::unexpected(toPlatformError(result.error())));
                                    done(*result);
                                  });
  };
}

}  // namespace pictavo
