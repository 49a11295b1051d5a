#include "foundation/widgets/buttons/ob_button.h"
#include <QKeyEvent>
#include "foundation/widgets/buttons/symbol_button.h"
#include "media/export/video_edit_export.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/editor/video_editor_editing_host.h"
#include "video/editor/video_preview_player.h"
#include "video/inspector/video_look_pane.h"
#include "video/timeline/video_timeline_view.h"

namespace pictavo {

// The controller's own answers to the timeline: scrubbing, trimming, selecting and its view.
void VideoEditorWindowController::connectTimeline() {
  QPointer self(this);
  timeline_->onScrub = [self](double time) {
    if (!self) return;
    if (self->player_->isPlaying()) self->player_->pause();
    self->seek(time);
  };
  timeline_->onTrim = [self](double start, double end, bool final, VideoTimelineView::TrimHandle moved) {
    if (!self || !self->info_) return;
    self->edit_.start = start;
    self->edit_.end = end;
    if (final) {
      self->editChanged(true, true);
    } else {
      self->edit_ = VideoEditExport::normalized(self->edit_, self->info_->duration);
      self->refreshTimelineState();
      // The Export tab's length and size follow the handle, not only its release.
      self->editing_->refreshExportPane();
    }
    // The frame at the handle that moved: the new start, or the frame just before the new end.
    double target = start;
    if (moved == VideoTimelineView::TrimHandle::end) target = std::max(start, end - self->timeline_->frameStep());
    if (self->player_->isPlaying()) self->player_->pause();
    self->seek(target);
  };
  timeline_->onSelectZoom = [self](std::optional<QUuid> id) {
    if (self) self->selectZoom(id);
  };
  timeline_->onSelectCut = [self](std::optional<QUuid> id) {
    if (self) self->selectCut(id);
  };
  timeline_->onSelectSpeed = [self](std::optional<QUuid> id) {
    if (self) self->selectSpeed(id);
  };
  timeline_->onSelectMask = [self](std::optional<QUuid> id) {
    if (self) self->selectMask(id);
  };
  timeline_->onSelectPointerHide = [self](std::optional<QUuid> id) {
    if (self) self->selectPointerHide(id);
  };
  timeline_->onView = [self] {
    if (!self) return;
    self->refreshTimelineZoomControls();
    self->refreshDetailFrames();
  };
  timeline_->onKey = [self](QKeyEvent* event) { return self && self->handleKey(event); };
}

bool VideoEditorWindowController::handleKey(QKeyEvent* event) {
  return editing_->keys().handleKey(*event);
}

// The Look pane's switches that are plain edits, and the default look.
void VideoEditorWindowController::connectPanes() {
  QPointer self(this);
  lookPane_->onCursor = [self](const std::optional<VideoCursorStyle>& style, bool live) {
    if (!self) return;
    self->edit_.cursor = style;
    live ? self->liveEditChanged() : self->editChanged(true, true);
  };
  lookPane_->onRings = [self](const std::optional<VideoClickStyle>& style) {
    if (!self) return;
    self->edit_.clicks = style;
    self->editChanged(true, true);
  };
  lookPane_->onClickSounds = [self](bool on) {
    if (!self || on == self->edit_.clickSounds) return;
    self->edit_.clickSounds = on;
    self->editChanged(true, true);
  };
  lookPane_->onKeys = [self](const std::optional<VideoKeysStyle>& style, bool live) {
    if (!self) return;
    self->edit_.keys = style;
    live ? self->liveEditChanged() : self->editChanged(true, true);
  };
  lookPane_->onSaveDefault = [self] {
    if (self) self->useLookForNewRecordings();
  };
}

}  // namespace pictavo
