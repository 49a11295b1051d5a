#include "video/editor/video_editor_editing_host.h"

#include "foundation/widgets/buttons/ob_button.h"
#include "video/editor/editing/video_bubble_drag.h"
#include "video/editor/editing/video_export_pane.h"
#include "video/editor/editing/video_export_preset.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/inspector/video_sound_pane.h"
#include "video/timeline/video_timeline_view.h"

#include "media/export/gif_export.h"
#include "media/export/video_export.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QThreadPool>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace pictavo {

namespace {

// Qt's raster engine splits a large fill over its shared pool and waits for the parts. A pool thread that waits
// for a render gives its place up meanwhile, or with one or two places (one or two cores) the render and every
// paint of the interface wait for each other for good.
struct PoolPlaceGivenUp {
  PoolPlaceGivenUp() { QThreadPool::globalInstance()->releaseThread(); }
  ~PoolPlaceGivenUp() { QThreadPool::globalInstance()->reserveThread(); }
  PoolPlaceGivenUp(const PoolPlaceGivenUp&) = delete;
  PoolPlaceGivenUp& operator=(const PoolPlaceGivenUp&) = delete;
};

// One stored change of the captions; pushing runs redo once, when the change is already in place.
class CaptionChange : public QUndoCommand {
 public:
  CaptionChange(std::function<void()> undo, std::function<void()> redo)
      : undo_(std::move(undo)), redo_(std::move(redo)) {}
  void undo() override {
    if (!isObsolete()) undo_();
  }
  void redo() override {
    if (std::exchange(pushed_, true)) redo_();
  }
  // Its change was never written: stepping back over it changes nothing, and the stack lets it go.
  void withdraw() { setObsolete(true); }

 private:
  std::function<void()> undo_;
  std::function<void()> redo_;
  bool pushed_ = false;
};

}  // namespace

VideoEditorEditingHost::VideoEditorEditingHost(VideoEditorWindowController& editor)
    : editor_(editor), exports_(std::make_unique<VideoEditorExports>(*this)) {
  auto* holder = editor_.exportPane();
  pane_ = new VideoExportPane(holder);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pane_);
  connectExportPane();

  captionsPane_ = new VideoCaptionsPane;
  editor_.soundPane()->append(captionsPane_);
  VideoEditorCaptions::Hooks hooks;
  hooks.adopt = [this](const std::optional<RecordingCaptions>& captions) { editor_.setCaptions(captions); };
  hooks.pushUndo = [this](std::function<void()> undo, std::function<void()> redo) -> std::function<void()> {
    QUndoStack& history = editor_.history();
    auto* change = new CaptionChange(std::move(undo), std::move(redo));
    history.push(change);
    return [this, change] {
      QUndoStack& history = editor_.history();
      // Only while it is the step an Undo would take back; by then it may also be gone.
      if (history.index() == 0 || history.index() != history.count() || history.command(history.index() - 1) != change)
        return;
      change->withdraw();
      history.setIndex(history.index() - 1);
    };
  };
  hooks.soundTabShown = [this] { return editor_.currentTab() == VideoEditorWindowController::Tab::sound; };
  hooks.seek = [this](double t) { goTo(t); };
  hooks.preview = [this](const RecordingCaptions& captions) { editor_.previewCaptions(captions); };
  captions_ = std::make_unique<VideoEditorCaptions>(*this, captionsPane_, std::move(hooks));
  voice_.onChange = [this] {
    editor_.setVoiceStates(voice_.voiceState(), voice_.noiseState());
    editor_.setPreviewVoice(voice_.denoisedVoice(), voice_.loudness());
  };
}

void VideoEditorEditingHost::dragBubble(QPointF translation, bool ended) {
  const auto start = draggedBubble_ ? draggedBubble_ : editor_.edit().bubble;
  if (!editor_.hasCameraMedia() || !start || !start->shows) return;
  draggedBubble_ = ended ? std::nullopt : start;
  const VideoBubble moved = draggedBubble(*start, translation, editor_.renderer().canvasSize());
  // A click on the bubble without a move changes nothing.
  if (ended && moved == editor_.edit().bubble && editor_.edit() == editor_.savedEdit()) return;
  editor_.setBubble(moved, !ended);
}

void VideoEditorEditingHost::startVoiceWork() {
  const auto info = editor_.info();
  voice_.start(editor_.videoURL(), info && info->hasMicrophone(), editor_.edit().reducesNoise,
               editor_.edit().evensOutVoice);
}

void VideoEditorEditingHost::soundTabShown() { captions_->checkOnce(); }

void VideoEditorEditingHost::loaded() {
  refreshExportPane();
  startVoiceWork();
  captions_->refreshPane();
  if (editor_.currentTab() == VideoEditorWindowController::Tab::sound) soundTabShown();
}

VideoEditorEditingHost::~VideoEditorEditingHost() = default;

std::optional<double> VideoEditorEditingHost::duration() const {
  return editor_.info() ? std::optional(editor_.info()->duration) : std::nullopt;
}

const VideoEdit& VideoEditorEditingHost::edit() const { return editor_.edit(); }
const RecordingEvents* VideoEditorEditingHost::events() const { return editor_.events().get(); }
double VideoEditorEditingHost::currentTime() const { return editor_.currentTime(); }

void VideoEditorEditingHost::setEdit(const VideoEdit& edit) { editor_.editInPlace() = edit; }

void VideoEditorEditingHost::commit(const VideoEdit& edit) { editor_.editChanged(edit); }

void VideoEditorEditingHost::refreshLive() { editor_.liveEditChanged(); }

void VideoEditorEditingHost::refresh(VideoEditorRefresh pane) {
  switch (pane) {
    case VideoEditorRefresh::zoom: editor_.refreshZoomPane(); break;
    case VideoEditorRefresh::speed: editor_.refreshSpeedPane(); break;
    case VideoEditorRefresh::mask: editor_.refreshMaskPane(); break;
    case VideoEditorRefresh::timeline: editor_.refreshTimelineState(); break;
    case VideoEditorRefresh::exportPane: refreshExportPane(); break;
  }
}

std::optional<QUuid> VideoEditorEditingHost::selected(VideoSegmentKind kind) const {
  switch (kind) {
    case VideoSegmentKind::zoom: return editor_.selectedZoomID;
    case VideoSegmentKind::speed: return editor_.selectedSpeedID;
    case VideoSegmentKind::cut: return editor_.selectedCutID;
    case VideoSegmentKind::pointerHide: return editor_.selectedPointerHideID;
    case VideoSegmentKind::mask: return editor_.selectedMaskID;
  }
  return std::nullopt;
}

void VideoEditorEditingHost::select(VideoSegmentKind kind, std::optional<QUuid> id) {
  switch (kind) {
    case VideoSegmentKind::zoom: editor_.selectZoom(id); break;
    case VideoSegmentKind::speed: editor_.selectSpeed(id); break;
    case VideoSegmentKind::cut: editor_.selectCut(id); break;
    case VideoSegmentKind::pointerHide: editor_.selectPointerHide(id); break;
    case VideoSegmentKind::mask: editor_.selectMask(id); break;
  }
}

bool VideoEditorEditingHost::canHidePointer() const { return editor_.timeline()->canHidePointer(); }

std::optional<double> VideoEditorEditingHost::newSegmentStart(VideoSegmentKind kind, double t) const {
  const VideoTimelineView* timeline = editor_.timeline();
  switch (kind) {
    case VideoSegmentKind::zoom: return timeline->newZoomStart(t);
    case VideoSegmentKind::speed: return timeline->newSpeedStart(t);
    case VideoSegmentKind::pointerHide: return timeline->newPointerHideStart(t);
    default: return std::nullopt;
  }
}

double VideoEditorEditingHost::newMaskStart(double t) const { return editor_.timeline()->newMaskStart(t); }

QWidget* VideoEditorEditingHost::window() const { return editor_.isClosed() ? nullptr : editor_.window(); }
std::optional<VideoFileInfo> VideoEditorEditingHost::info() const { return editor_.info(); }
std::filesystem::path VideoEditorEditingHost::videoURL() const { return editor_.videoURL(); }
std::optional<QUuid> VideoEditorEditingHost::entryID() const { return editor_.entryID(); }
QString VideoEditorEditingHost::title() const { return editor_.title(); }
std::shared_ptr<const RecordingEvents> VideoEditorEditingHost::sharedEvents() const { return editor_.events(); }
VideoExportSettings VideoEditorEditingHost::exportSettings() const { return editor_.exportSettings(); }
const std::optional<RecordingCaptions>& VideoEditorEditingHost::captions() const { return editor_.captions(); }
SharedCaptionLines VideoEditorEditingHost::captionLines() const { return editor_.captionLines(); }
double VideoEditorEditingHost::recordedFrameRate() const { return editor_.recordedFrameRate(); }
void VideoEditorEditingHost::exportStateChanged() { refreshExportPane(); }

void VideoEditorEditingHost::togglePlayback() { editor_.togglePlayback(); }

void VideoEditorEditingHost::goTo(double t) {
  if (editor_.isPlaying()) editor_.togglePlayback();
  editor_.seek(t);
  editor_.timeline()->scrollToShow(editor_.currentTime(), false);
}

double VideoEditorEditingHost::frameStep() const { return editor_.timeline()->frameStep(); }
std::vector<double> VideoEditorEditingHost::markers() const { return editor_.timeline()->markers(); }

void VideoEditorEditingHost::zoomTimeline(double factor) {
  VideoTimelineView* timeline = editor_.timeline();
  const double start = timeline->visibleStart();
  const double end = start + timeline->visibleLength();
  const double now = editor_.currentTime();
  const double anchor = now >= start && now <= end ? now : (start + end) / 2;
  timeline->setZoom(std::clamp(timeline->zoomLevel() * factor, 1.0, timeline->maximumZoom()), anchor);
}

std::vector<double> VideoEditorEditingHost::editPoints() const { return editor_.editPoints(); }
void VideoEditorEditingHost::setTrimStartAtPlayhead() { editor_.setTrimStartAtPlayhead(); }
void VideoEditorEditingHost::setTrimEndAtPlayhead() { editor_.setTrimEndAtPlayhead(); }

namespace {

VideoExportPaneInputs exportInputs(VideoEditorWindowController& editor, bool exporting) {
  VideoExportPaneInputs inputs;
  inputs.settings = editor.exportSettings();
  inputs.edit = editor.edit();
  inputs.info = editor.info();
  inputs.recordedFrameRate = editor.recordedFrameRate();
  inputs.exporting = exporting;
  inputs.rendererHasMotion = editor.renderer().isAnimated();
  inputs.hasCaptionLines = editor.captions() && !editor.captions()->lines.empty();
  return inputs;
}

}  // namespace

void VideoEditorEditingHost::refreshExportPane() {
  VideoExportPaneInputs inputs = exportInputs(editor_, exports_->isExporting());
  if (inputs.settings.format == RecordingFormat::gif && inputs.info) measureGIF(inputs.edit, inputs.settings.resolution);
  if (inputs.settings.format == RecordingFormat::video && inputs.info && !inputs.exporting)
    measureMovie(inputs.edit, inputs.settings);
  inputs.gifBytesPerPixel = gifBytesPerPixel_;
  inputs.movieRateFactor = movieRateFactor_;
  const auto state = VideoExportPaneModel::state(inputs);
  pane_->show(state);
  for (QWidget* command : std::initializer_list<QWidget*>{editor_.headerExportButton(), editor_.headerCopyButton(),
                                                          editor_.headerShareButton()}) {
    command->setEnabled(state.commandsEnabled);
  }
}

// A GIF's frames are stored whole, so what they take follows the picture: a few frames of this edit are drawn and
// encoded off the interface thread, and the estimate follows them once they are. One measure runs at a time; an
// edit changed meanwhile is measured next.
void VideoEditorEditingHost::measureGIF(const VideoEdit& edit, VideoResolution resolution) {
  if (gifMeasuring_ || (gifMeasured_ && gifMeasured_->edit == edit && gifMeasured_->resolution == resolution)) return;
  gifMeasuring_ = true;
  std::weak_ptr<bool> alive = alive_;
  QThreadPool::globalInstance()->start(
      [this, alive, source = editor_.videoURL(), events = editor_.events(), edit, resolution] {
        const PoolPlaceGivenUp waiting;
        auto measured = VideoExport::sampleGIFBytesPerPixel(source, edit, events, resolution);
        MainQueue::async([this, alive, edit, resolution, measured = measured ? std::optional(*measured) : std::nullopt] {
          if (!alive.lock()) return;
          gifMeasuring_ = false;
          gifMeasured_ = GIFMeasure{edit, resolution};
          if (measured) gifBytesPerPixel_ = measured;
          refreshExportPane();
        });
      });
}

// Screen pictures mostly stand still, so a movie takes far less than the rate it is encoded at: a stretch of this
// edit is written off the interface thread and the estimate follows what it took. One measure at a time.
void VideoEditorEditingHost::measureMovie(const VideoEdit& edit, const VideoExportSettings& settings) {
  if (movieMeasuring_ || (movieMeasured_ && movieMeasured_->edit == edit && movieMeasured_->settings == settings)) return;
  movieMeasuring_ = true;
  std::weak_ptr<bool> alive = alive_;
  QThreadPool::globalInstance()->start(
      [this, alive, source = editor_.videoURL(), events = editor_.events(), edit, settings, info = *editor_.info()] {
        const PoolPlaceGivenUp waiting;
        auto measured = VideoExport::sampleMovieRateFactor(source, edit, events, settings, info);
        MainQueue::async([this, alive, edit, settings, measured = measured ? std::optional(*measured) : std::nullopt] {
          if (!alive.lock()) return;
          movieMeasuring_ = false;
          movieMeasured_ = MovieMeasure{edit, settings};
          if (measured) movieRateFactor_ = *measured;
          refreshExportPane();
        });
      });
}

void VideoEditorEditingHost::changeSettings(const VideoExportSettings& settings) {
  editor_.exportSettings() = settings;
  editor_.followExportFrameRate();
  refreshExportPane();
}

void VideoEditorEditingHost::connectExportPane() {
  namespace Model = VideoExportPaneModel;
  pane_->onPreset = [this](int index) {
    const auto presets = VideoExportPreset::all();
    if (!editor_.info() || index < 0 || index >= int(presets.size())) return;
    const auto made = presets[std::size_t(index)].make(*editor_.info(), editor_.exportSettings(),
                                                       Model::suggestedFrameRate(exportInputs(editor_, false)));
    editor_.frameRateFollowsEdit = made.format == RecordingFormat::video;
    changeSettings(made);
  };
  pane_->onFormat = [this](int segment) {
    editor_.exportSettings() = Model::withFormat(editor_.exportSettings(), segment);
    editor_.followEditFrameRate();
    editor_.followExportFrameRate();
    refreshExportPane();
  };
  pane_->onFrameRate = [this](int segment) {
    const auto offered = Model::offeredFrameRates(editor_.info(), editor_.recordedFrameRate());
    const auto changed = Model::withFrameRate(editor_.exportSettings(), segment, offered);
    if (!changed) return;
    editor_.frameRateFollowsEdit = false;
    changeSettings(*changed);
  };
  pane_->onQuality = [this](int segment) { changeSettings(Model::withQuality(editor_.exportSettings(), segment)); };
  pane_->onCodec = [this](int segment) { changeSettings(Model::withCodec(editor_.exportSettings(), segment)); };
  pane_->onResolution = [this](VideoResolution resolution) {
    auto settings = editor_.exportSettings();
    settings.resolution = resolution;
    changeSettings(settings);
  };
  pane_->onKeepsHDR = [this](bool keeps) { changeSettings(Model::withKeepsHDR(editor_.exportSettings(), keeps)); };
  pane_->onTrack = [this](RecordingAudioRole role, bool keeps) {
    VideoEdit edit = editor_.edit();
    (role == RecordingAudioRole::microphone ? edit.mutesMicrophone : edit.mutesSystemAudio) = !keeps;
    commit(edit);
  };
  const auto captionBox = [this](bool VideoCaptionOptions::*field) {
    return [this, field](bool on) {
      VideoEdit edit = editor_.edit();
      VideoCaptionOptions options = Model::captionOptions(edit);
      options.*field = on;
      edit.captions = options;
      commit(edit);
    };
  };
  pane_->onBurnCaptions = captionBox(&VideoCaptionOptions::burnsIn);
  pane_->onCaptionFiles = captionBox(&VideoCaptionOptions::writesFiles);
  pane_->onExportCaptions = [this] { exports_->exportCaptions(); };
  pane_->onExport = [this] { exports_->beginExport(); };
  pane_->onCopy = [this] { exports_->copyVideo(); };
  pane_->onSaveNew = [this] { exports_->saveAsNewRecording(); };
}

}  // namespace pictavo
