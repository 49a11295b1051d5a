#include "app/video_editor_installation.h"

#include "app/app_windows.h"
#include "capture/delivery/quickpanel/quick_look_window.h"
#include "capture/engine/recording/recording_writer.h"
#include "capture/store/recording_actions.h"
#include "editor/canvas/editor_warm_up.h"
#include "editor/window/panes/beautify_preset_files.h"
#include "media/export/video_click_sound.h"
#include "media/scene/video_scene_renderer.h"
#include "recording/session/recording_services.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/editor/video_movie_preview.h"
#include "video/editor/video_preview_player.h"

namespace pictavo {
namespace {

// The editor's warm-up: one small frame of a mid-grey picture through the scene renderer, with a plain look and
// with the second built-in one, so the first real render finds its code and backdrops at hand.
void renderWarmUpFrames() {
  QImage grey(640, 400, QImage::Format_ARGB32_Premultiplied);
  grey.fill(QColor::fromRgbF(0.5, 0.5, 0.5));
  for (const VideoLook& look : {VideoLook{}, VideoLook::builtInPresets().at(1).look}) {
    VideoEdit edit;
    edit.look = look;
    VideoSceneRenderer::Source source;
    source.size = QSizeF(640, 400);
    source.duration = 1;
    const VideoSceneRenderer renderer(edit, source);
    renderer.render(grey, std::nullopt, 0, QSize(320, 200), 1.0 / 30);
  }
}

}  // namespace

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
  // The warm-up holds back while the recorder does, a phone recording included.
  EditorWarmUp::setJob(renderWarmUpFrames);
  EditorWarmUp::setSkipsWarmUp([] { return RecordingWriter::skipsWarmUp()(); });
  // After a recording, the scene renderer warms up once, the editor's poster queue starts and the click sound is
  // written, so the editor that opens has them at hand.
  RecordingServices::editorWarmUp() = [] {
    EditorWarmUp::start();
    VideoPreviewPlayer::posterQueue().async([] { VideoClickSound::fileURL(); });
  };
}

}  // namespace pictavo
