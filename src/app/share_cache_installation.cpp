#include "app/share_cache_installation.h"

#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/presentation/capture_ui.h"
#include "video/export/recording_share_cache.h"
#include "video/scene/video_edit.h"

namespace pictavo {

namespace {

// The store speaks in platform errors; a cancel keeps the code by which it is recognised and never presented.
PlatformError shareRenderError(const VideoExportError& error) {
  return PlatformError::other(QString::fromLatin1(CaptureUI::videoExportErrorDomain),
                              error.kind == VideoExportError::Kind::cancelled ? CaptureUI::videoExportCancelledCode : 0,
                              error.errorDescription());
}

}  // namespace

void installShareCache() {
  RecordingHooks::renderShareable() = [](const std::filesystem::path& recording, const nlohmann::json& editJSON,
                                         RecordingHooks::Rendered done) {
    const VideoEdit edit = VideoEdit::fromJson(editJSON).value_or(VideoEdit{});
    RecordingShareCache::prepare(recording, edit, RecordingShareCache::sharingSettingsText(),
                                 RecordingShareCache::renderForSharing,
                                 [done = std::move(done)](RecordingShareCache::Result result) {
                                   if (!result) return done(std::unexpected(shareRenderError(result.error())));
                                   done(*result);
                                 });
  };
  RecordingHooks::drawsOverlaysOnly() = [](const nlohmann::json& editJSON) {
    const auto edit = VideoEdit::fromJson(editJSON);
    return edit && RecordingShareCache::needsRender(*edit);
  };
  // The store's start-up clean-up of old share renders.
  RecordingShareCache::sweep(CaptureStore::shared().directory());
}

}  // namespace pictavo
