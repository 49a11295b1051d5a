#include "app/share_cache_installation.h"

#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "media/export/recording_share_cache.h"
#include "media/export/video_edit_export.h"
#include "media/export/view/recording_share_pill.h"
#include "media/scene/video_edit.h"

namespace pictavo {

void installShareCache() {
  RecordingHooks::renderShareable() = [](const std::filesystem::path& recording, const nlohmann::json& editJSON,
                                         RecordingHooks::Rendered done, RecordingHooks::Rendered made) {
    const VideoEdit edit = VideoEdit::fromJson(editJSON).value_or(VideoEdit{});
    const auto answer = [](RecordingHooks::Rendered to) -> RecordingShareCache::Completion {
      if (!to) return {};
      return [to = std::move(to)](const RecordingShareCache::Result& result) {
        if (!result) return to(std::unexpected(toPlatformError(result.error())));
        to(*result);
      };
    };
    return RecordingShareCache::prepare(recording, edit, RecordingShareCache::sharingSettingsText(),
                                        RecordingShareCache::renderForSharing, answer(std::move(done)),
                                        answer(std::move(made)));
  };
  RecordingHooks::drawsOverlaysOnly() = [](const nlohmann::json& editJSON) {
    const auto edit = VideoEdit::fromJson(editJSON);
    return edit && RecordingShareCache::needsRender(*edit);
  };
  RecordingHooks::changesNothing() = [](const nlohmann::json& editJSON) {
    const auto edit = VideoEdit::fromJson(editJSON);
    return edit && VideoEditExport::isUnchanged(*edit);
  };
  // Made on first show and kept for the process (never destroyed after the application object); its button
  // cancels every running render.
  static RecordingSharePill* pill = nullptr;
  RecordingShareCache::setPill(
      [](int count, double fraction) {
        if (!pill) pill = new RecordingSharePill([] { RecordingShareCache::cancelAll(); });
        pill->show(count, fraction);
      },
      [] {
        if (pill) pill->hide();
      },
      []() -> std::optional<std::uint32_t> { return pill ? pill->visibleWindow() : std::nullopt; });
  // Old share renders go with the store's leftover sweep.
  CaptureStore::shared().setShareCopySweep(
      [](const std::filesystem::path& folder, const QDateTime& now) { RecordingShareCache::sweep(folder, now); });
}

}  // namespace pictavo
