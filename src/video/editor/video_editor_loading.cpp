#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "phone/phone_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/recording_services.h"
#include "recording/session/recording_settings.h"
#include "foundation/widgets/label/label.h"
#include "media/export/movie_reader.h"
#include "media/export/video_audio_mixdown.h"
#include "media/export/video_click_sound.h"
#include "media/export/video_edit_composition.h"
#include "media/export/video_edit_export.h"
#include "media/export/video_scene_source.h"
#include "media/scene/video_auto_edits.h"
#include "media/scene/video_pointer_path_cache.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/editor/video_editor_editing_host.h"
#include "video/editor/video_preview_player.h"
#include "video/timeline/video_editor_media.h"
#include "video/timeline/video_timeline_view.h"

#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace pictavo {

// What the load task reads off the main thread.
struct VideoEditorWindowController::Loaded {
  VideoFileInfo info;
  QTransform orientation;
  std::optional<RecordingEvents> events;
  std::optional<RecordingCaptions> captions;
  // Copied here, not on the interface thread: a long recording has hundreds of thousands of lines.
  SharedCaptionLines captionLines;
  std::optional<CameraRecording> camera;
  std::vector<float> clickSound;
};

void VideoEditorWindowController::startLoading() {
  std::optional<std::filesystem::path> eventsURL;
  std::optional<std::filesystem::path> captionsURL;
  if (auto* store = dynamic_cast<CaptureStore*>(&RecordingServices::library())) {
    eventsURL = store->eventsURL(entryID_);
    captionsURL = RecordingCaptions::fileURL(*store, entryID_);
  }
  QPointer self(this);
  runTask([self, movie = videoURL_, eventsURL, captionsURL, id = entryID_](std::stop_token stop) {
    // The reader gives the file facts and the frames' orientation.
    auto reader = MovieReader::open(movie);
    std::expected<void, VideoExportError> info;
    Loaded loaded;
    if (!reader) info = std::unexpected(reader.error());
    if (reader) {
      loaded.info = (*reader)->info();
      loaded.orientation = (*reader)->orientation();
      reader->reset();
      if (eventsURL)
        loaded.events = RecordingEvents::load(*eventsURL);
      else
        loaded.events = RecordingLibraryCalls::recordingEvents(RecordingServices::library(), id);
      if (captionsURL) loaded.captions = RecordingCaptions::load(*captionsURL);
      if (loaded.captions) loaded.captionLines = loaded.captions->sharedLines();
      // Missing side files are no failure: what needs them stays off.
      if (loaded.events && !loaded.events->clicks.empty())
        if (auto click = VideoClickSound::load()) loaded.clickSound = std::move(click->samples);
      loaded.camera = CameraRecording::lookUp(movie, loaded.events ? &*loaded.events : nullptr);
    }
    MainQueue::async([self, stop, info, loaded = std::move(loaded)]() mutable {
      if (!self || stop.stop_requested()) return;
      if (!info) return self->failLoading(info.error());
      self->applyLoaded(std::move(loaded));
    });
  });
}

void VideoEditorWindowController::showUnplayable() {
  previewMessage_->setText(L10n::localized(QStringLiteral("This recording can't be played.")));
  previewMessage_->show();
}

void VideoEditorWindowController::failLoading(VideoExportError error) {
  loadError_ = error;
  showUnplayable();
  refreshWindow(false);
  if (onLoad) onLoad();
}

void VideoEditorWindowController::applyLoaded(Loaded loaded) {
  info_ = loaded.info;
  orientation_ = loaded.orientation;
  captions_ = std::move(loaded.captions);
  captionLines_ = std::move(loaded.captionLines);
  cameraMedia_ = std::move(loaded.camera);
  clickSound_ = std::move(loaded.clickSound);
  if (loaded.events) events_ = std::make_shared<const RecordingEvents>(std::move(*loaded.events));
  pointerPaths_ = events_ ? std::make_shared<VideoPointerPathCache>(events_, info_->duration) : nullptr;
  keyCards_ = events_ ? VideoKeyCard::cards(*events_) : std::vector<VideoKeyCard>{};

  std::vector<double> markers;
  if (events_)
    for (const auto& marker : events_->markers)
      if (marker.t >= 0 && marker.t <= info_->duration) markers.push_back(marker.t);
  std::ranges::sort(markers);
  timeline_->setMarkers(markers);
  markerKeys_->setVisible(!markers.empty());

  const VideoEdit before = edit_;
  edit_ = VideoEditExport::normalized(edit_, info_->duration);
  if (!info_->hasMicrophone()) edit_.mutesMicrophone = false;
  if (!info_->hasSystemAudio()) edit_.mutesSystemAudio = false;
  // What a recording gets the first time it is opened.
  if (!edit_.zooms) {
    edit_.zooms = events_ ? VideoAutoEdits::zoomsFromClicks(*events_, edit_.zoomMotion, info_->duration)
                          : std::vector<VideoZoom>{};
    if (!edit_.look) edit_.look = defaultLook(settings_);
    if (events_) {
      const bool pointerRecorded = !events_->cursor.empty();
      if (!edit_.cursor && !events_->inVideo.cursor && pointerRecorded)
        edit_.cursor = VideoCursorStyle::forRecording(events_->source.cursorScale);
      const QString clickColor = events_->clickColor.value_or(RecordingSettings::recordingOptions(settings_).clickColor);
      if (const std::optional<VideoEdit> initial = VideoEdit::initial(*events_, !events_->inVideo.cursor, clickColor)) {
        if (!edit_.clicks) edit_.clicks = initial->clicks;
        if (!edit_.keys) edit_.keys = initial->keys;
      }
    }
    if (info_->hasMicrophone()) edit_.evensOutVoice = true;
    if (const auto device = phoneDevice(); device && settings_.value(PhoneSettings::deviceFrame)) {
      if (!edit_.look) edit_.look = VideoLook{}.normalized();
      edit_.look->device = device;
    }
  }
  // A camera bubble whenever the recording has a camera movie and the edit none yet.
  if (!edit_.bubble && cameraMedia_ && events_)
    if (const std::optional<VideoEdit> initial = VideoEdit::initial(*events_, !events_->inVideo.cursor, std::nullopt))
      edit_.bubble = initial->bubble;
  // The baseline first: the store announces the write before it returns.
  savedEdit_ = edit_;
  if (edit_ != before) saveEdit();
  timeMap_ = VideoTimeMap(edit_, info_->duration);
  renderer_ = makeRenderer();
  followEditFrameRate();
  exportSettings_.resolution = VideoResolution::original;
  timeline_->setDuration(info_->duration);
  timeline_->setFrameStep(1 / std::max(info_->framesPerSecond, 1.0));
  rebuildPlayerItem();
  refreshTimelineZoomControls();
  seek(timeMap_.parts.empty() ? edit_.start : timeMap_.parts.front().lower);
  // The stage takes the picture's proportions now, not at the first edit.
  renderPoster();
  refreshWindow(true);
  loadTimelineMedia();
  if (onLoad) onLoad();
}

void VideoEditorWindowController::refreshWindow(bool withOverlay) {
  refreshFileFacts();
  refreshTimelineState();
  refreshTimelineZoomControls();
  refreshTransport();
  refreshLookPane();
  refreshZoomPane();
  refreshSpeedPane();
  refreshMaskPane();
  refreshSoundPane();
  if (withOverlay) refreshCaptionOverlay();
  if (editing_) editing_->loaded();
}

void VideoEditorWindowController::loadTimelineMedia() {
  QPointer self(this);
  const VideoFileInfo info = *info_;
  runTask([self, movie = videoURL_, info](std::stop_token stop) {
    std::vector<QImage> frames = VideoEditorMedia::frames(movie, 14, info.isHDR, info.duration,
                                                          info.pixelSize.width(), info.pixelSize.height(), stop);
    MainQueue::async([self, stop, frames = std::move(frames)]() mutable {
      if (!self || stop.stop_requested()) return;
      self->timeline_->setFrames(std::move(frames));
      self->refreshDetailFrames();
    });
  });
  for (std::size_t track = 0; track < info.audioRoles.size(); ++track) {
    const RecordingAudioRole role = info.audioRoles[track];
    runTask([self, movie = videoURL_, info, track, role](std::stop_token stop) {
      std::optional<std::vector<float>> levels = VideoEditorMedia::waveform(movie, int(track), 2000, info.duration, stop);
      MainQueue::async([self, stop, role, levels = std::move(levels)]() mutable {
        if (!self || stop.stop_requested()) return;
        if (role == RecordingAudioRole::microphone)
          self->timeline_->setMicrophone(std::move(levels));
        else
          self->timeline_->setSystemAudio(std::move(levels));
      });
    });
  }
}

void VideoEditorWindowController::refreshDetailFrames() {
  detailTask_.request_stop();
  if (!info_ || isClosed_) return;
  const std::optional<VideoTimelineView::DetailRequest> request = timeline_->detailRequest();
  if (!request) return timeline_->clearDetailFrames();
  if (request->slots.empty()) return;
  detailTask_ = std::stop_source();
  QPointer self(this);
  // A calm of 120 ms first: zooming and scrolling ask many times in a row.
  QTimer::singleShot(120, this, [self, stop = detailTask_.get_token(), request = *request, info = *info_] {
    if (!self || stop.stop_requested()) return;
    QThreadPool::globalInstance()->start([self, stop, request, info, movie = self->videoURL_] {
      auto generator = VideoEditorMedia::frameGenerator(movie, info.isHDR, info.pixelSize.width(),
                                                        info.pixelSize.height(), request.step / 2);
      if (!generator) return;
      for (int slot : request.slots) {
        if (stop.stop_requested()) return;
        QImage image = generator->image(std::min((slot + 0.5) * request.step, info.duration));
        if (image.isNull()) continue;
        MainQueue::async([self, stop, image = std::move(image), slot, step = request.step] {
          if (self && !stop.stop_requested()) self->timeline_->setDetailFrame(image, slot, step);
        });
      }
    });
  });
}

// --- The preview ---

void VideoEditorWindowController::rebuildPlayerItem() {
  if (!info_) return;
  VideoEditComposition::Inputs inputs;
  inputs.audioRoles = info_->audioRoles;
  const VideoEdit edit = edit_;
  // Every track is played; a mute is a gain of 0, so that muting and unmuting never restart the sound.
  inputs.includes = [](RecordingAudioRole) { return true; };
  const bool clicks = edit_.clickSounds && events_ && !events_->clicks.empty() && !clickSound_.empty();
  if (clicks) {
    std::vector<double> times;
    for (const auto& click : events_->clicks) times.push_back(click.t);
    inputs.clicks = std::make_pair(std::int64_t(clickSound_.size()), std::move(times));
  }
  if (cameraMedia_) inputs.camera = std::make_pair(cameraMedia_->start, cameraMedia_->duration);
  auto made = VideoEditComposition::make(inputs, timeMap_);
  if (!made) {
    // A first item that cannot be made leaves nothing to show: say so, as a failed load does.
    if (!player_->hasItem()) showUnplayable();
    return;
  }
  editComposition_ = std::make_shared<const VideoEditComposition>(std::move(*made));
  sceneSource_ = std::make_shared<VideoSceneSource>(renderer_, timeMap_, orientation_,
                                                    VideoSceneRenderer::previewSampleLimit);
  sceneSource_->setFrameDuration(1.0 / previewFrameRate());
  VideoPreviewPlayer::Item item;
  item.movie = videoURL_;
  item.composition = editComposition_;
  item.scene = sceneSource_;
  item.framesPerSecond = previewFrameRate();
  if (cameraMedia_ && editComposition_->camera) item.camera = cameraMedia_->file;
  if (clicks) item.clickSound = clickSound_;
  // The recorded microphone gives way to the noise-reduced voice once it is made, as in an export.
  bool replaced = false;
  for (const auto& track : editComposition_->audio) {
    const bool voice = previewVoice_ && !replaced && edit.reducesNoise && track.sourceTrack >= 0 &&
                       std::size_t(track.sourceTrack) < info_->audioRoles.size() &&
                       info_->audioRoles[std::size_t(track.sourceTrack)] == RecordingAudioRole::microphone;
    replaced = replaced || voice;
    item.audioSources.push_back(voice ? VideoAudioMixdown::TrackSource{*previewVoice_, 0}
                                      : VideoAudioMixdown::TrackSource{videoURL_, track.sourceTrack});
  }
  item.gain = previewGain();
  player_->setItem(std::move(item));
  player_->seek(timeMap_.outputTime(currentTime_));
}

int VideoEditorWindowController::previewFrameRate() const {
  const bool motion = renderer_->isAnimated() || !edit_.speeds.empty();
  return VideoExportSettings::suggestedFrameRate(motion, recordedFrameRate());
}

std::function<double(RecordingAudioRole)> VideoEditorWindowController::previewGain() const {
  return [edit = edit_, loudness = previewLoudness_](RecordingAudioRole role) {
    return VideoAudioGain::gain(edit, role, loudness);
  };
}

void VideoEditorWindowController::refreshAudioMix() { player_->setGain(previewGain()); }

void VideoEditorWindowController::refreshVideoComposition() {
  if (!sceneSource_) return;
  sceneSource_->setRenderer(renderer_);
  // Motion blur as the export draws it, over a frame of the rate the preview plays at; a zoom or a pointer
  // effect raises that rate, also for the item already playing.
  sceneSource_->setFrameDuration(1.0 / previewFrameRate());
  player_->setFramesPerSecond(previewFrameRate());
}

void VideoEditorWindowController::followExportFrameRate() {
  // The paused still is blurred as the export's frames are.
  player_->setStillFrameDuration(1.0 / std::max(exportSettings_.framesPerSecond, 1));
}

void VideoEditorWindowController::renderPoster() {
  followExportFrameRate();
  stage_->setCanvasSize(renderer_->canvasSize());
  player_->setDisplaySize(stage_->pictureRect().size() * window_->devicePixelRatioF());
  player_->redraw();
}

}  // namespace pictavo
