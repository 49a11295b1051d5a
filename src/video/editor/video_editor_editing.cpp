#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/inspector/video_look_pane.h"
#include "video/inspector/video_mask_pane.h"
#include "foundation/widgets/layout/stack_view.h"
#include "video/inspector/video_speed_pane.h"
#include "video/inspector/video_zoom_pane.h"
#include "video/timeline/video_timeline_view.h"

namespace pictavo {

// The one place where the editing operations meet the window: the header's and transport row's edit buttons,
// the panes' segment and sound edits and the timeline's segment reports. What is not built here yet says so.
void VideoEditorWindowController::connectEditing() {
  QPointer self(this);
  const auto unavailable = [self](const char* feature) {
    return [self, feature](auto&&...) {
      if (self) self->notAvailable(QString::fromLatin1(feature));
    };
  };
  lookPane_->onLook = [self](const VideoLook& look, bool live) {
    if (!self) return;
    self->editInPlace().look = look;
    live ? self->liveEditChanged() : self->editChanged(true, true);
  };
  lookPane_->onCrop = unavailable("Crop");
  lookPane_->onMotionBlur = unavailable("Motion blur");
  lookPane_->onBubble = unavailable("Camera bubble");

  QObject::connect(headerCopyButton_, &QAbstractButton::clicked, this, unavailable("Copying the video"));
  QObject::connect(headerShareButton_, &QAbstractButton::clicked, this, unavailable("Sharing the video"));
  QObject::connect(headerExportButton_, &QAbstractButton::clicked, this, unavailable("Video export"));
  QObject::connect(addZoomButton_, &QAbstractButton::clicked, this, unavailable("Zooms"));
  QObject::connect(cutButton_, &QAbstractButton::clicked, this, unavailable("Cuts"));
  QObject::connect(speedUpButton_, &QAbstractButton::clicked, this, unavailable("Speed-ups"));
  QObject::connect(microphoneMute_, &QAbstractButton::clicked, this, unavailable("Muting a track"));
  QObject::connect(systemMute_, &QAbstractButton::clicked, this, unavailable("Muting a track"));

  zoomPane_->onScale = unavailable("Zooms");
  zoomPane_->onFocus = unavailable("Zooms");
  zoomPane_->onDelete = unavailable("Zooms");
  zoomPane_->onAdd = unavailable("Zooms");
  zoomPane_->onAutomatic = unavailable("Zooms");
  zoomPane_->onRemoveAll = unavailable("Zooms");
  zoomPane_->onMotion = unavailable("Zooms");
  zoomPane_->onAllMotion = unavailable("Zooms");
  speedPane_->onRate = unavailable("Speed-ups");
  speedPane_->onDelete = unavailable("Speed-ups");
  speedPane_->onAdd = unavailable("Speed-ups");
  speedPane_->onRemoveAll = unavailable("Speed-ups");
  speedPane_->onTyping = unavailable("Speed-ups");
  maskPane_->onKind = unavailable("Masks");
  maskPane_->onAmount = unavailable("Masks");
  maskPane_->onArea = unavailable("Masks");
  maskPane_->onDelete = unavailable("Masks");
  maskPane_->onAdd = unavailable("Masks");
  maskPane_->onRemoveAll = unavailable("Masks");
  soundPane_->onVolume = unavailable("Volume");
  soundPane_->onEvenOut = unavailable("Evening out the voice");
  soundPane_->onReduceNoise = unavailable("Noise reduction");

  timeline_->onZooms = unavailable("Zooms");
  timeline_->onAddZoom = unavailable("Zooms");
  timeline_->onCuts = unavailable("Cuts");
  timeline_->onAddCut = unavailable("Cuts");
  timeline_->onSpeeds = unavailable("Speed-ups");
  timeline_->onAddSpeed = unavailable("Speed-ups");
  timeline_->onSpeedRate = unavailable("Speed-ups");
  timeline_->onMasks = unavailable("Masks");
  timeline_->onAddMask = unavailable("Masks");
  timeline_->onPointerHides = unavailable("Hiding the pointer");
  timeline_->onAddPointerHide = unavailable("Hiding the pointer");
  timeline_->onToggleKey = unavailable("Key cards");
  timeline_->onCaptionTimes = unavailable("Captions");
  timeline_->onChooseCaption = unavailable("Captions");
  timeline_->onEditCaption = unavailable("Captions");
  timeline_->onRemoveCaption = unavailable("Captions");
  timeline_->onDelete = unavailable("Removing segments");
}

}  // namespace pictavo
