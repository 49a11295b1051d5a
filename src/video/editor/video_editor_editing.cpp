#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "video/editor/video_editor_editing_host.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/inspector/video_look_pane.h"
#include "foundation/widgets/layout/stack_view.h"
#include "media/export/video_edit_export.h"
#include "media/scene/video_crop.h"
#include "video/inspector/video_mask_pane.h"
#include "video/inspector/video_speed_pane.h"
#include "video/inspector/video_zoom_pane.h"
#include "video/timeline/video_timeline_view.h"

#include <algorithm>

namespace pictavo {

// The one place where the editing operations meet the window: the header's and transport row's buttons, the panes'
// segment, look and sound edits and the timeline's segment reports.
void VideoEditorWindowController::setBubble(const VideoBubble& bubble, bool live) {
  // Without the camera movie there is nothing to place.
  if (!cameraMedia_) return;
  edit_.bubble = bubble.keptInside(renderer_->canvasSize());
  if (!live) return editChanged(true, true);
  liveEditChanged();
  refreshLookPane();
}

void VideoEditorWindowController::connectEditing() {
  editing_ = std::make_unique<VideoEditorEditingHost>(*this);
  QPointer self(this);
  // A closure that runs `body` with the segment edits while the editor lives.
  const auto onSegments = [self](auto body) {
    return [self, body](auto&&... values) {
      if (self) body(self->editing_->segments(), values...);
    };
  };
  // Live reports only redraw; the final one commits.
  const auto setAndCommit = [self](auto change) {
    return [self, change](auto value, bool live) {
      if (!self) return;
      change(self->editInPlace(), value);
      live ? self->liveEditChanged() : self->editChanged(true, true);
    };
  };

  lookPane_->onLook = setAndCommit([](VideoEdit& edit, const VideoLook& look) {
    edit.look = look.normalized().isDefault() ? std::nullopt : std::optional(look);
  });
  lookPane_->onMotionBlur = setAndCommit([](VideoEdit& edit, double blur) { edit.motionBlur = std::clamp(blur, 0.0, 1.0); });
  lookPane_->onBubble = [self](const VideoBubble& bubble, bool live) {
    if (self) self->setBubble(bubble, live);
  };
  lookPane_->onCrop = [self](const std::optional<QRectF>& crop, bool live) {
    // The pad shows its own drag; only the release changes the edit.
    if (!self || live) return;
    const auto normalized = VideoCrop::normalized(crop);
    if (normalized == self->edit_.crop) {
      self->refreshLookPane();
      return;
    }
    self->edit_.crop = normalized;
    self->editChanged(true, true);
  };
  stage_->onDragBubble = [self](QPointF translation, bool ended) {
    if (self) self->editing_->dragBubble(translation, ended);
  };
  soundPane_->onVolume = [self](RecordingAudioRole role, double volume, bool live) {
    if (!self) return;
    const double clamped = std::clamp(volume, VideoEdit::minimumVolume, VideoEdit::maximumVolume);
    (role == RecordingAudioRole::microphone ? self->edit_.microphoneVolume : self->edit_.systemVolume) = clamped;
    // Heard at once, live or not.
    self->refreshAudioMix();
    live ? self->refreshSoundPane() : self->editChanged(true, true);
  };
  const auto voiceSwitch = [self](bool VideoEdit::*field) {
    return [self, field](bool on) {
      if (!self || self->edit_.*field == on) return;
      self->edit_.*field = on;
      self->editChanged(true, true);
      self->editing_->startVoiceWork();
    };
  };
  soundPane_->onEvenOut = voiceSwitch(&VideoEdit::evensOutVoice);
  soundPane_->onReduceNoise = voiceSwitch(&VideoEdit::reducesNoise);

  const auto click = [this](QAbstractButton* button, auto action) {
    QObject::connect(button, &QAbstractButton::clicked, this, [action] { action(); });
  };
  click(headerCopyButton_, [self] {
    if (self) self->editing_->exports().copyVideo();
  });
  click(headerShareButton_, [self] {
    if (self) self->editing_->exports().share(self->headerShareButton_);
  });
  click(headerExportButton_, [self] {
    if (self) self->editing_->exports().beginExport();
  });
  click(addZoomButton_, onSegments([self](VideoSegmentEdits& edits) { edits.addZoom(self->currentTime()); }));
  click(cutButton_, onSegments([self](VideoSegmentEdits& edits) { edits.addCut(self->currentTime()); }));
  click(speedUpButton_, onSegments([](VideoSegmentEdits& edits) { edits.speedUpAtPlayhead(); }));

  using E = VideoSegmentEdits;
  zoomPane_->onScale = onSegments([](E& e, double scale, bool live) { e.setSelectedZoomScale(scale, !live); });
  zoomPane_->onFocus = onSegments([](E& e, std::optional<QPointF> focus, bool live) { e.setSelectedZoomFocus(focus, !live); });
  zoomPane_->onDelete = onSegments([](E& e) { e.deleteSelectedZoom(); });
  zoomPane_->onAdd = onSegments([self](E& e) { e.addZoom(self->currentTime()); });
  zoomPane_->onAutomatic = onSegments([](E& e) { e.makeZoomsFromClicks(); });
  zoomPane_->onRemoveAll = onSegments([](E& e) { e.removeAllZooms(); });
  zoomPane_->onMotion = onSegments([](E& e, std::optional<VideoZoomMotion> motion) { e.setSelectedZoomMotion(motion); });
  zoomPane_->onAllMotion = onSegments([](E& e, VideoZoomMotion motion) { e.setDefaultZoomMotion(motion); });
  speedPane_->onRate = onSegments([](E& e, double rate) { e.setSelectedSpeedRate(rate); });
  speedPane_->onDelete = onSegments([](E& e) { e.deleteSelectedSpeed(); });
  speedPane_->onAdd = onSegments([](E& e) { e.speedUpAtPlayhead(); });
  speedPane_->onRemoveAll = onSegments([](E& e) { e.removeAllSpeeds(); });
  speedPane_->onTyping = onSegments([](E& e) { e.speedUpTyping(); });
  maskPane_->onKind = onSegments([](E& e, VideoMask::Kind kind) { e.setSelectedMaskKind(kind); });
  maskPane_->onAmount = onSegments([](E& e, double amount, bool live) { e.setSelectedMaskAmount(amount, live); });
  maskPane_->onArea = onSegments([](E& e, QRectF area, bool live) { e.setSelectedMaskRect(area, live); });
  maskPane_->onDelete = onSegments([](E& e) { e.deleteSelectedMask(); });
  maskPane_->onAdd = onSegments([](E& e) { e.addMaskAtPlayhead(); });
  maskPane_->onRemoveAll = onSegments([](E& e) { e.removeAllMasks(); });

  timeline_->onZooms = onSegments([](E& e, const std::vector<VideoZoom>& zooms, bool final) { e.zoomsChanged(zooms, final); });
  timeline_->onAddZoom = onSegments([](E& e, double t) { e.addZoom(t); });
  timeline_->onCuts = onSegments([](E& e, const std::vector<VideoCut>& cuts, bool final) { e.cutsChanged(cuts, final); });
  timeline_->onAddCut = onSegments([](E& e, double t) { e.addCut(t); });
  timeline_->onSpeeds = onSegments([](E& e, const std::vector<VideoSpeed>& speeds, bool final) { e.speedsChanged(speeds, final); });
  timeline_->onAddSpeed = onSegments([](E& e, double t) { e.addSpeed(t); });
  timeline_->onSpeedRate = onSegments([](E& e, const QUuid& id, double rate) { e.setSpeedRate(rate, id); });
  timeline_->onMasks = onSegments([](E& e, const std::vector<VideoMask>& masks, bool final) { e.masksChanged(masks, final); });
  timeline_->onAddMask = onSegments([](E& e, double t) { e.addMask(t); });
  timeline_->onPointerHides = onSegments(
      [](E& e, const std::vector<VideoPointerHide>& hides, bool final) { e.pointerHidesChanged(hides, final); });
  timeline_->onAddPointerHide = onSegments([](E& e, double t) { e.addPointerHide(t); });
  timeline_->onToggleKey = onSegments([](E& e, double start) { e.toggleKeyCard(start); });
  timeline_->onDelete = onSegments([](E& e) { e.deleteSelection(); });
  timeline_->onCaptionTimes = [self](int line, double start, double end, bool final) {
    if (self) self->editing_->captions().moveLine(line, start, end, final);
  };
  timeline_->onChooseCaption = [self](int line) {
    if (self) self->editing_->captions().showLine(line);
  };
  timeline_->onEditCaption = [self](int line) {
    if (!self) return;
    self->editing_->captions().showLine(line);
    self->selectTab(Tab::sound);
    self->editing_->captionsPane()->layoutLinesIfShown();
    self->editing_->captionsPane()->revealLine(line);
  };
  timeline_->onRemoveCaption = [self](int line) {
    if (self) self->editing_->captions().removeLine(line);
  };
  editing_->refreshExportPane();
}

}  // namespace pictavo
