#include "captions/caption_renderer.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "media/export/video_edit_export.h"
#include "recording/session/recording_settings.h"
#include "video/captions/video_caption_overlay.h"
#include "video/captions/video_captions_pane.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/editor/video_preview_player.h"
#include "video/inspector/video_look_pane.h"
#include "video/inspector/video_mask_pane.h"
#include "video/inspector/video_speed_pane.h"
#include "video/inspector/video_zoom_pane.h"
#include "video/timeline/video_editor_chrome.h"
#include "video/timeline/video_editor_format.h"
#include "video/timeline/video_editor_style.h"
#include "video/timeline/video_timeline_view.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <cmath>

namespace pictavo {
namespace {

QString span(const QString& text, const QFont& font, const QColor& color) {
  const QString size = font.pixelSize() > 0 ? QStringLiteral("%1px").arg(font.pixelSize())
                                             : QStringLiteral("%1pt").arg(font.pointSizeF());
  return QStringLiteral("<span style=\"font-family:'%1'; font-size:%2; font-weight:%3; color:%4\">%5</span>")
      .arg(font.family())
      .arg(size)
      .arg(font.weight())
      .arg(color.name(), text.toHtmlEscaped());
}

QColor dark(const ThemeColor& color) { return VideoEditorStyle::dark(color); }

}  // namespace

void VideoEditorWindowController::refreshFileFacts() {
  if (info_) {
    subtitle_->setText(L10n::localized(
        QStringLiteral("Original %@ · %@ · %@ · %@"),
        {VideoEditorFormat::time(info_->duration), Format::pixelSize(info_->pixelSize),
         L10n::localized(QStringLiteral("%d fps"), {qint64(std::round(recordedFrameRate()))}),
         Format::bytes(info_->byteCount)}));
    return;
  }
  subtitle_->setText(loadError_ ? QString() : L10n::localized(QStringLiteral("Loading…")));
}

void VideoEditorWindowController::refreshTransport() {
  const double duration = info_ ? info_->duration : 0;
  const QString now = VideoEditorFormat::time(currentTime_);
  const QString length = VideoEditorFormat::time(duration);
  timeLabel_->setText(span(now, Theme::monoFont(13, Theme::FontWeight::bold), dark(Theme::textPrimary())) +
                      span(QStringLiteral(" / ") + length, Theme::monoFont(13), dark(Theme::textSecondary())));
  timeLabel_->setAccessibleName(L10n::localized(QStringLiteral("%@ of %@"), {now, length}));
  const bool playing = player_->isPlaying();
  playButton_->setPlaying(playing);
  const QString play = L10n::localized(playing ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)"));
  playButton_->setAccessibleName(play);
  playButton_->setToolTip(play);
  const bool loaded = info_.has_value();
  for (QWidget* control : std::initializer_list<QWidget*>{playButton_, addZoomButton_, speedUpButton_, cutButton_,
                                                          trimButton_, speedPopup_})
    control->setEnabled(loaded);
}

VideoLookPane::Pointer VideoEditorWindowController::pointerAvailability() const {
  using Pointer = VideoLookPane::Pointer;
  if (!events_ || events_->cursor.empty()) return Pointer::none;
  return events_->inVideo.cursor ? Pointer::inVideo : Pointer::drawable;
}

VideoLookPane::Pointer VideoEditorWindowController::keysAvailability() const {
  using Pointer = VideoLookPane::Pointer;
  if (!events_ || events_->keys.empty()) return Pointer::none;
  return events_->inVideo.keys ? Pointer::inVideo : Pointer::drawable;
}

void VideoEditorWindowController::refreshTimelineState() {
  const double duration = info_ ? info_->duration : 0;
  const VideoSourceRange kept = edit_.keptRange(duration);
  timeline_->setStart(kept.lower);
  timeline_->setEnd(kept.upper);
  timeline_->setPlayhead(currentTime_);
  timeline_->setZooms(VideoZoom::normalized(edit_.zooms.value_or(std::vector<VideoZoom>{}), duration));
  timeline_->setSelectedZoom(selectedZoomID);
  timeline_->setCuts(edit_.cuts);
  timeline_->setSelectedCut(selectedCutID);
  timeline_->setSpeeds(edit_.speeds);
  timeline_->setSelectedSpeed(selectedSpeedID);
  timeline_->setPointerHides(edit_.pointerHides);
  timeline_->setSelectedPointerHide(selectedPointerHideID);
  timeline_->setMasks(edit_.masks);
  timeline_->setSelectedMask(selectedMaskID);

  using Pointer = VideoLookPane::Pointer;
  const Pointer pointer = pointerAvailability();
  const Pointer keys = keysAvailability();
  timeline_->setCanHidePointer(pointerIsDrawn());
  timeline_->setPointerNote(L10n::localized(pointer == Pointer::none      ? QStringLiteral("No pointer was recorded")
                                            : pointer == Pointer::inVideo ? QStringLiteral("The pointer is part of this recording's picture")
                                                                          : QStringLiteral("Turn on Show Pointer to hide it in parts")));
  std::set<VideoTimelineView::OptionalLane> hidden;
  if (info_) {
    using Lane = VideoTimelineView::OptionalLane;
    if (edit_.masks.empty() && tab_ != Tab::mask) hidden.insert(Lane::masks);
    if (pointer != Pointer::drawable) hidden.insert(Lane::pointer);
    if (keys != Pointer::drawable) hidden.insert(Lane::keys);
    if (!captions_ || captions_->lines.empty()) hidden.insert(Lane::captions);
    if (!info_->hasMicrophone()) hidden.insert(Lane::microphone);
    if (!info_->hasSystemAudio()) hidden.insert(Lane::system);
  }
  timeline_->setHiddenLanes(hidden);
  timeline_->setCaptionLines(captionLines_);
  timeline_->setKeyCards(keys == Pointer::drawable && edit_.keys ? keyCards_ : std::vector<VideoKeyCard>{});
  timeline_->setHiddenKeys(edit_.hiddenKeys);
  timeline_->setKeysNote(L10n::localized(
      keys == Pointer::inVideo                     ? QStringLiteral("The keys are part of this recording's picture")
      : keys == Pointer::drawable && !edit_.keys   ? QStringLiteral("Turn on Show Keys to leave out some of them")
                                                   : QStringLiteral("No keys were recorded")));
  timeline_->setMutesMicrophone(edit_.mutesMicrophone);
  timeline_->setMutesSystemAudio(edit_.mutesSystemAudio);
  timeline_->setHasMicrophone(info_ && info_->hasMicrophone());
  timeline_->setHasSystemAudio(info_ && info_->hasSystemAudio());

  if (info_) {
    const QColor text = dark(Theme::textPrimary());
    keepLabel_->setText(
        span(L10n::localized(QStringLiteral("Keep")) + QStringLiteral(" "), Theme::font(12, Theme::FontWeight::semibold), text) +
        span(VideoEditorFormat::time(kept.lower, 1) + QStringLiteral(" – ") + VideoEditorFormat::time(kept.upper, 1),
             Theme::monoFont(12), text) +
        span(QStringLiteral(" · ") + L10n::localized(QStringLiteral("Duration")) + QStringLiteral(" "), Theme::font(12), text) +
        span(VideoEditorFormat::time(VideoEditExport::outputDuration(edit_, duration), 1),
             Theme::monoFont(12, Theme::FontWeight::semibold), text));
  } else {
    keepLabel_->setText(QString());
  }

  const auto mute = [this](SymbolButton* button, Label* title, RecordingAudioRole role, const char* muteText,
                           const char* unmuteText) {
    const bool muted = VideoEditExport::mutes(edit_, role);
    const bool present = info_ && (role == RecordingAudioRole::microphone ? info_->hasMicrophone() : info_->hasSystemAudio());
    button->setEnabled(present);
    button->setSymbolName(muted ? QStringLiteral("speaker.slash") : QStringLiteral("speaker.wave.2"));
    button->setSelectedState(false);
    button->setTint(muted ? std::optional<ThemeColor>(Theme::warningText()) : std::nullopt);
    button->setAccessibleDescription(muted ? L10n::localized(QStringLiteral("Muted")) : QString());
    const QString label = L10n::localized(QString::fromLatin1(muted ? unmuteText : muteText));
    button->setAccessibleName(label);
    button->setToolTip(label);
    title->setColor(present && !muted ? Theme::textPrimary() : Theme::textSecondary());
  };
  mute(microphoneMute_, microphoneTitle_, RecordingAudioRole::microphone, "Mute Microphone", "Unmute Microphone");
  mute(systemMute_, systemTitle_, RecordingAudioRole::systemAudio, "Mute System Audio", "Unmute System Audio");
  refreshFileFacts();
}

void VideoEditorWindowController::refreshTimelineZoomControls() {
  const double duration = timeline_->duration();
  const double zoom = timeline_->zoomLevel();
  const double largest = std::max(duration / 1.5, 1.0);
  const double position = largest > 1.0001 ? std::log(zoom) / std::log(largest) : 0;
  const QSignalBlocker quiet(timelineZoom_);
  timelineZoom_->setValue(int(std::round(std::clamp(position, 0.0, 1.0) * 1000)));
  // A screen reader hears a slider's text beside its number as the description.
  timelineZoom_->setAccessibleDescription(QString::asprintf("%.1f×", zoom));
  const bool enabled = info_ && largest > 1.0001;
  timelineZoom_->setEnabled(enabled);
  timelineZoomOut_->setEnabled(enabled && zoom > 1.0001);
  timelineZoomIn_->setEnabled(enabled && zoom < largest - 0.0001);
}

void VideoEditorWindowController::refreshLookPane() {
  using Pointer = VideoLookPane::Pointer;
  const Pointer pointer = pointerAvailability();
  const Pointer keys = keysAvailability();
  const bool rings = events_ && !events_->clicks.empty() && !events_->inVideo.clicks;
  lookPane_->update(edit_.look.value_or(VideoLook{}), edit_.cursor, pointer, edit_.motionBlur, renderer_->canvasSize(),
                    edit_.clicks, rings, events_ && !events_->clicks.empty() ? std::optional(edit_.clickSounds) : std::nullopt,
                    edit_.keys, keys, cameraMedia_ ? edit_.bubble : std::nullopt, phoneDevice());
  lookPane_->setCrop(edit_.crop, posterPicture_, info_ ? info_->pixelSize : QSizeF(16, 9));
}

void VideoEditorWindowController::refreshZoomPane() {
  VideoZoomPaneState state;
  state.zoomCount = edit_.zooms ? int(edit_.zooms->size()) : 0;
  state.clicks = events_ ? int(events_->clicks.size()) : 0;
  state.noClickData = !events_;
  state.canFollow = events_ && events_->cursor.size() > 1;
  state.picture = posterPicture_;
  state.kept = renderer_->crop();
  state.allMotion = edit_.zoomMotion;
  zoomPane_->update(selectedZoom(), state);
}

void VideoEditorWindowController::refreshSpeedPane() {
  const double duration = info_ ? info_->duration : 0;
  VideoEdit unhurried = edit_;
  unhurried.speeds.clear();
  const double saved = std::max(0.0, VideoEditExport::outputDuration(unhurried, duration) -
                                         VideoEditExport::outputDuration(edit_, duration));
  const int typing = int(typingSpeedUps().size());
  speedPane_->update(selectedSpeed(), int(edit_.speeds.size()), typing, saved);
}

void VideoEditorWindowController::refreshMaskPane() {
  maskPane_->update(selectedMask(), int(edit_.masks.size()), posterPicture_,
                    info_ ? info_->pixelSize : QSizeF(16, 9));
}

void VideoEditorWindowController::refreshSoundPane() {
  const auto volume = [this](bool has, double value) { return info_ && has ? std::optional(value) : std::nullopt; };
  soundPane_->update(volume(info_ && info_->hasMicrophone(), edit_.microphoneVolume),
                     volume(info_ && info_->hasSystemAudio(), edit_.systemVolume), edit_.evensOutVoice,
                     edit_.reducesNoise, voiceState_, noiseState_);
}

void VideoEditorWindowController::previewCaptions(const RecordingCaptions& captions) {
  captionOverlay_->setCaptions(std::make_shared<const CaptionRenderer>(captions, &timeMap_));
  overlayMadeFor_.reset();
  captionOverlay_->setTime(currentTime_);
}

void VideoEditorWindowController::refreshCaptionOverlay() {
  if (!overlayMadeFor_ || *overlayMadeFor_ != timeMap_) {
    overlayMadeFor_ = timeMap_;
    captionOverlay_->setCaptions(captions_ && !captions_->lines.empty()
                                     ? std::make_shared<const CaptionRenderer>(*captions_, &timeMap_)
                                     : nullptr);
  }
  refreshCaptionStyle();
  captionOverlay_->setTime(currentTime_);
}

void VideoEditorWindowController::refreshCaptionStyle() {
  const VideoCaptionOptions options = edit_.captions.value_or(VideoCaptionOptions{});
  captionOverlay_->setStyle(options.style);
  captionOverlay_->setVisible(captionOverlay_->captions() && options.shows);
}

void VideoEditorWindowController::refreshCaptionsPane() {
  if (editing_) editing_->captions().refreshPane();
  syncCaptionsToPlayhead();
}

void VideoEditorWindowController::syncCaptionsToPlayhead() {
  if (!captions_) return;
  captionOverlay_->setTime(currentTime_);
  if (tab_ == Tab::sound && editing_)
    editing_->captionsPane()->setCurrentLine(captionLineIndex(captions_->lines, currentTime_));
}

}  // namespace pictavo
