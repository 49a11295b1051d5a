#include "app/video_editor_installation.h"

#include "app/app_windows.h"
#include "capture/delivery/quickpanel/quick_look_window.h"
#include "capture/store/recording_actions.h"
#include "editor/window/panes/beautify_preset_files.h"
#include "media/export/video_click_sound.h"
#include "recording/session/recording_services.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/editor/video_movie_preview.h"
#include "video/editor/video_preview_player.h"

namespace pictavo {

void installVideoEditor() {
  VideoEditorHooks::shared().showWindow = [](QWidget* window) { WorkWindowController(window).showWindow(); };
  VideoEditorHooks::shared().lookPresetFiles = {
      .exportPreset = &BeautifyPresetFiles::exportPreset,
      .chooseImport =
          [](QWidget* window, std::function<void(const AppearancePreset&)> imported) {
            BeautifyPresetFiles::chooseImport(window, AppearancePreset::Kind::video, std::move(imported));
          },
  };
  QuickLookWindow::moviePlayer() = [](const std::filesystem::path& movie, QWidget* parent) -> QWidget* {
    return new VideoMoviePreview(movie, parent);
  };
  RecordingHooks::openEditor() = [](const QUuid& id) { VideoEditorWindowController::open(id); };
  // While a recording runs, the editor's poster queue starts and the click sound is written, so the editor that
  // opens at its end has both at hand.
  RecordingServices::editorWarmUp() = [] {
    VideoPreviewPlayer::posterQueue().async([] { VideoClickSound::fileURL(); });
  };
}

}  // namespace pictavo
