#include "video/editor/video_editor_window_controller.h"

#include "video/editor/video_editor_editing_host.h"

#include "capture/delivery/capture_actions.h"
#include "capture/store/capture_store.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/raw_value.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/feedback/toast.h"
#include "imagelib/bridge/image_compression.h"
#include "imagelib/bridge/image_compressor.h"
#include "mainui/action_menu.h"
#include "media/export/video_edit_composition.h"
#include "media/export/video_edit_export.h"
#include "media/export/video_scene_source.h"
#include "media/export/video_still_frame.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_qt.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/recording_services.h"
#include "recording/session/recording_settings.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_preview_player.h"
#include "video/inspector/video_look_pane.h"
#include "video/timeline/video_editor_chrome.h"
#include "video/timeline/video_timeline_view.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QThreadPool>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

std::map<QUuid, VideoEditorWindowController*>& registry() {
  static std::map<QUuid, VideoEditorWindowController*> editors;
  return editors;
}

const SettingKey<std::optional<QByteArray>>& defaultLookKey() {
  static const auto key = Setting::data(QStringLiteral("DefaultVideoLook"), false);
  return key;
}

constexpr std::array<double, 4> playbackRates{0.5, 1, 1.5, 2};

// What the preview's player item is made of besides the time map; gains and mutes are read live.
auto soundOf(const VideoEdit& edit) { return std::tuple(edit.clickSounds, edit.reducesNoise); }

// One undo step: the whole edit before and after the change.
class EditChange : public QUndoCommand {
 public:
  EditChange(QPointer<VideoEditorWindowController> editor, VideoEdit before, VideoEdit after, const QString& name)
      : QUndoCommand(name), editor_(std::move(editor)), before_(std::move(before)), after_(std::move(after)) {}
  void undo() override {
    if (editor_) editor_->applyUndoneEdit(before_);
  }
  void redo() override {
    // Pushing runs redo once: the change is already in place then.
    if (std::exchange(pushed_, true) && editor_) editor_->applyUndoneEdit(after_);
  }

 private:
  QPointer<VideoEditorWindowController> editor_;
  VideoEdit before_;
  VideoEdit after_;
  bool pushed_ = false;
};

// A look is a few dozen values, a few levels deep.
constexpr json::ParseLimits lookLimits{.depth = 16, .values = 100'000};

}  // namespace

VideoEditorHooks& VideoEditorHooks::shared() {
  static VideoEditorHooks hooks;
  return hooks;
}

std::optional<VideoEditorWindowController::Tab> VideoEditorWindowController::tab(int rawValue) {
  if (rawValue < 0 || rawValue >= int(allTabs.size())) return std::nullopt;
  return allTabs[std::size_t(rawValue)];
}

const std::map<QUuid, VideoEditorWindowController*>& VideoEditorWindowController::openEditors() { return registry(); }

VideoEditorWindowController* VideoEditorWindowController::open(const QUuid& entryID) {
  auto& editors = registry();
  if (auto found = editors.find(entryID); found != editors.end() && !found->second->isClosed()) {
    found->second->bringForward();
    return found->second;
  }
  RecordingLibrary& library = RecordingServices::library();
  const std::optional<std::filesystem::path> movie = library.mediaURL(entryID);
  std::error_code error;
  if (!movie || !std::filesystem::exists(*movie, error)) {
    Toast::show(L10n::localized(QStringLiteral("This recording can't be found")), std::nullopt,
                QStringLiteral("exclamationmark.triangle"));
    return nullptr;
  }
  VideoEdit edit = RecordingLibraryCalls::videoEdit(library, entryID);
  auto* editor = new VideoEditorWindowController(entryID, *movie, std::move(edit), AppSettings::shared());
  if (auto old = editors.find(entryID); old != editors.end()) old->second->deleteLater();
  editors[entryID] = editor;
  if (!editor->hasSavedFrame()) editor->placeWindow();
  editor->bringForward();
  return editor;
}

QRect VideoEditorWindowController::placedFrame(const QRect& visible, QSize minimum) {
  const double vw = visible.width();
  const double vh = visible.height();
  const double height = std::min(std::max(double(minimum.height()), std::round(0.9 * vh)), vh);
  const double width = std::min(std::max(double(minimum.width()), std::round(std::min(1.75 * height, 0.9 * vw))), vw);
  const QPointF middle = QRectF(visible).center();
  return QRect(int(std::round(middle.x() - width / 2)), int(std::round(middle.y() - height / 2)), int(width),
               int(height));
}

void VideoEditorWindowController::placeWindow() {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect frame = placedFrame(screen->availableGeometry(), window_->minimumSize());
  window_->resize(frame.size());
  window_->move(frame.topLeft());
}

void VideoEditorWindowController::bringForward() {
  if (const auto& show = VideoEditorHooks::shared().showWindow)
    show(window_);
  else
    window_->show();
  window_->raise();
  window_->activateWindow();
}

void VideoEditorWindowController::runTask(std::function<void(std::stop_token)> work) {
  std::stop_source source;
  tasks_.push_back(source);
  QThreadPool::globalInstance()->start([work = std::move(work), token = source.get_token()] { work(token); });
}

// --- Edit change, store sync ---

void VideoEditorWindowController::editChanged(bool registersUndo, bool saves) {
  const VideoTimeMap oldMap = timeMap_;
  const auto oldSound = soundOf(savedEdit_);
  if (info_) {
    edit_ = VideoEditExport::normalized(edit_, info_->duration);
    timeMap_ = VideoTimeMap(edit_, info_->duration);
  }
  if (registersUndo && edit_ != savedEdit_)
    history_->push(new EditChange(QPointer(this), savedEdit_, edit_, QString()));
  savedEdit_ = edit_;
  if (saves) saveEdit();
  renderer_ = makeRenderer();
  followEditFrameRate();
  // The player keeps its item and position unless what it plays or hears changed.
  if (timeMap_ == oldMap && soundOf(edit_) == oldSound) {
    refreshVideoComposition();
    refreshAudioMix();
  } else {
    rebuildPlayerItem();
  }
  if (selectedZoomID && !selectedZoom()) selectedZoomID.reset();
  if (selectedCutID && std::ranges::none_of(edit_.cuts, [&](const VideoCut& cut) { return cut.id == *selectedCutID; }))
    selectedCutID.reset();
  if (selectedSpeedID && !selectedSpeed()) selectedSpeedID.reset();
  if (selectedPointerHideID && std::ranges::none_of(edit_.pointerHides, [&](const VideoPointerHide& hide) {
        return hide.id == *selectedPointerHideID;
      }))
    selectedPointerHideID.reset();
  if (selectedMaskID && !selectedMask()) selectedMaskID.reset();
  renderPoster();
  refreshTimelineState();
  refreshLookPane();
  refreshSpeedPane();
  refreshMaskPane();
  refreshSoundPane();
  refreshCaptionOverlay();
  refreshCaptionsPane();
  if (editing_) editing_->refreshExportPane();
}

void VideoEditorWindowController::editChanged(VideoEdit newEdit, const QString& undoName) {
  const VideoEdit before = savedEdit_;
  edit_ = std::move(newEdit);
  const int steps = history_->count();
  editChanged(true, true);
  if (history_->count() > steps && !undoName.isEmpty())
    const_cast<QUndoCommand*>(history_->command(history_->count() - 1))->setText(undoName);
}

void VideoEditorWindowController::liveEditChanged() {
  renderer_ = makeRenderer();
  followEditFrameRate();
  refreshVideoComposition();
  renderPoster();
  refreshCaptionStyle();
}

void VideoEditorWindowController::applyUndoneEdit(const VideoEdit& edit) {
  const bool reducedNoise = edit_.reducesNoise, evenedOut = edit_.evensOutVoice;
  edit_ = edit;
  editChanged(false, true);
  refreshZoomPane();
  // Finished voice work is kept: only a restored switch starts, stops or redoes any.
  if (editing_ && (edit_.reducesNoise != reducedNoise || edit_.evensOutVoice != evenedOut)) editing_->startVoiceWork();
}

void VideoEditorWindowController::saveEdit() {
  auto saved = RecordingLibraryCalls::setVideoEdit(RecordingServices::library(), edit_, entryID_);
  if (saved || std::exchange(reportedSaveError_, true)) return;
  CaptureUI::present(saved.error());
}

std::shared_ptr<const VideoSceneRenderer> VideoEditorWindowController::makeRenderer() const {
  VideoSceneRenderer::Source source;
  source.events = events_;
  source.paths = pointerPaths_;
  source.range = info_ && info_->isHDR ? VideoColorRange::hdr : VideoColorRange::standard;
  source.size = info_ ? info_->pixelSize : QSizeF(16, 9);
  source.duration = info_ ? info_->duration : 0;
  return std::make_shared<const VideoSceneRenderer>(edit_, source);
}

std::optional<VideoDevice> VideoEditorWindowController::phoneDevice() const {
  if (!events_ || events_->source.kind != RecordingEvents::SourceKind::phone || !events_->source.device)
    return std::nullopt;
  return VideoDevice{rawValue(events_->source.device->kind), rawValue(events_->source.device->frameColor)};
}

double VideoEditorWindowController::recordedFrameRate() const {
  if (events_ && std::ranges::find(VideoExportSettings::frameRates, events_->framesPerSecond) !=
                     std::end(VideoExportSettings::frameRates))
    return events_->framesPerSecond;
  if (info_ && info_->framesPerSecond > 0) return info_->framesPerSecond;
  return 30;
}

void VideoEditorWindowController::followEditFrameRate() {
  if (!frameRateFollowsEdit || !info_ || exportSettings_.format != RecordingFormat::video) return;
  const bool motion = renderer_->isAnimated() || !edit_.speeds.empty();
  exportSettings_.framesPerSecond = VideoExportSettings::suggestedFrameRate(motion, recordedFrameRate());
}

void VideoEditorWindowController::recordingStoreChanged(const Notification& notification) {
  if (isClosed_) return;
  const QVariant ids = notification.userInfo.value(CaptureStore::changedIDsKey);
  if (!ids.canConvert<QList<QUuid>>() || !ids.value<QList<QUuid>>().contains(entryID_)) return;
  CaptureStore& store = RecordingServices::store();
  if (!store.entry(entryID_)) {
    // An entry that does not read (its "metadata.json" being replaced or damaged) is not a deleted one.
    std::error_code error;
    if (!std::filesystem::exists(store.folderURL(entryID_), error)) window_->close();
    return;
  }
  const VideoEdit stored = RecordingLibraryCalls::videoEdit(store, entryID_);
  if (stored == savedEdit_) return;
  edit_ = stored;
  editChanged(true, false);
}

// --- Playback ---

bool VideoEditorWindowController::isPlaying() const { return player_->isPlaying(); }

std::optional<std::pair<double, double>> VideoEditorWindowController::keptBounds() const {
  if (timeMap_.parts.empty()) return std::nullopt;
  return std::pair(timeMap_.parts.front().lower, timeMap_.parts.back().upper);
}

void VideoEditorWindowController::seek(double time) {
  const double duration = info_ ? info_->duration : 0;
  currentTime_ = std::clamp(std::isfinite(time) ? time : 0.0, 0.0, duration);
  player_->seek(timeMap_.outputTime(currentTime_));
  timeline_->setPlayhead(currentTime_);
  refreshCaptionOverlay();
  syncCaptionsToPlayhead();
  refreshTransport();
}

void VideoEditorWindowController::togglePlayback() {
  if (!info_) return;
  if (player_->isPlaying()) {
    player_->pause();
    player_->seek(timeMap_.outputTime(currentTime_));
  } else {
    const auto kept = keptBounds();
    const double first = kept ? kept->first : 0;
    const double last = kept ? kept->second - 0.02 : -0.02;
    if (currentTime_ < first || currentTime_ >= last) currentTime_ = first;
    player_->play(timeMap_.outputTime(currentTime_));
  }
  refreshTransport();
}

void VideoEditorWindowController::setPlaybackSpeed(int index) {
  index = std::clamp(index, 0, 3);
  playbackSpeed_ = playbackRates[std::size_t(index)];
  player_->setDefaultRate(playbackSpeed_);
  speedPopup_->setAccessibleDescription(speedPopup_->itemText(index));
}

void VideoEditorWindowController::playerTicked(double output) {
  if (!std::isfinite(output) || !player_->isPlaying()) return;
  currentTime_ = timeMap_.sourceTime(output);
  timeline_->setPlayhead(currentTime_);
  timeline_->scrollToShow(currentTime_, true);
  refreshCaptionOverlay();
  syncCaptionsToPlayhead();
  refreshTransport();
}

void VideoEditorWindowController::playerEnded() {
  if (const auto kept = keptBounds()) currentTime_ = kept->second;
  timeline_->setPlayhead(currentTime_);
  player_->seek(timeMap_.outputTime(currentTime_));
  refreshCaptionOverlay();
  syncCaptionsToPlayhead();
  refreshTransport();
}

// --- Selection and tabs ---

std::optional<VideoZoom> VideoEditorWindowController::selectedZoom() const {
  if (!selectedZoomID || !edit_.zooms) return std::nullopt;
  for (const VideoZoom& zoom : *edit_.zooms)
    if (zoom.id == *selectedZoomID) return zoom;
  return std::nullopt;
}

std::optional<VideoSpeed> VideoEditorWindowController::selectedSpeed() const {
  if (!selectedSpeedID) return std::nullopt;
  for (const VideoSpeed& speed : edit_.speeds)
    if (speed.id == *selectedSpeedID) return speed;
  return std::nullopt;
}

std::optional<VideoMask> VideoEditorWindowController::selectedMask() const {
  if (!selectedMaskID) return std::nullopt;
  for (const VideoMask& mask : edit_.masks)
    if (mask.id == *selectedMaskID) return mask;
  return std::nullopt;
}

void VideoEditorWindowController::selectTab(Tab tab) {
  const Tab previous = std::exchange(tab_, tab);
  tabControl_->setSelectedSegment(int(tab));
  for (const auto& [each, pane] : tabPanes_) pane->setVisible(each == tab);
  // The masks lane shows while the Mask tab does.
  if ((previous == Tab::mask) != (tab == Tab::mask) && info_) refreshTimelineState();
  if (tab == Tab::speed) refreshSpeedPane();
  if (tab == Tab::zoom) refreshZoomPane();
  if (tab == Tab::mask) refreshMaskPane();
  if (tab == Tab::sound) refreshSoundPane();
  if (tab == Tab::sound && editing_) editing_->soundTabShown();
  if (tab == Tab::sound) syncCaptionsToPlayhead();
}

void VideoEditorWindowController::setVoiceStates(const VideoSoundPane::Voice& voice,
                                                 const VideoSoundPane::Voice& noise) {
  voiceState_ = voice;
  noiseState_ = noise;
  refreshSoundPane();
}

void VideoEditorWindowController::setPreviewVoice(const std::optional<std::filesystem::path>& voice,
                                                  const std::optional<VideoLoudness>& loudness) {
  if (voice == previewVoice_ && loudness == previewLoudness_) return;
  const bool newVoice = voice != previewVoice_;
  previewVoice_ = voice;
  previewLoudness_ = loudness;
  // A new loudness is only a gain; a new voice file is another source.
  newVoice ? rebuildPlayerItem() : refreshAudioMix();
}

void VideoEditorWindowController::setCaptions(const std::optional<RecordingCaptions>& captions) {
  captions_ = captions;
  captionLines_ = captions_ ? captions_->sharedLines() : nullptr;
  overlayMadeFor_.reset();
  refreshCaptionOverlay();
  syncCaptionsToPlayhead();
  refreshTimelineState();
  if (editing_) editing_->refreshExportPane();
}

namespace {

// The id when `segments` holds a segment with it, else nothing.
template <class Segments>
std::optional<QUuid> existing(const Segments& segments, const std::optional<QUuid>& id) {
  if (!id || std::ranges::none_of(segments, [&](const auto& segment) { return segment.id == *id; })) return std::nullopt;
  return id;
}

}  // namespace

void VideoEditorWindowController::dropZoomSelection() {
  if (!selectedZoomID) return;
  selectedZoomID.reset();
  timeline_->setSelectedZoom(std::nullopt);
  refreshZoomPane();
}

void VideoEditorWindowController::dropSpeedSelection() {
  if (!selectedSpeedID) return;
  selectedSpeedID.reset();
  timeline_->setSelectedSpeed(std::nullopt);
  refreshSpeedPane();
}

void VideoEditorWindowController::dropCutSelection() {
  if (!selectedCutID) return;
  selectedCutID.reset();
  timeline_->setSelectedCut(std::nullopt);
}

void VideoEditorWindowController::selectZoom(std::optional<QUuid> id) {
  selectedZoomID = existingZoomID(id);
  timeline_->setSelectedZoom(selectedZoomID);
  if (selectedZoomID) {
    dropCutSelection();
    dropSpeedSelection();
    selectPointerHide(std::nullopt);
    selectMask(std::nullopt);
  }
  if (const std::optional<VideoZoom> zoom = selectedZoom()) {
    selectTab(Tab::zoom);
    // Into the zoom far enough to see it fully in.
    if (currentTime_ < zoom->start || currentTime_ > zoom->end)
      seek(std::min(zoom->end, zoom->start + zoom->ramp(edit_.zoomMotion)));
  }
  refreshZoomPane();
}

void VideoEditorWindowController::selectCut(std::optional<QUuid> id) {
  selectedCutID = existing(edit_.cuts, id);
  timeline_->setSelectedCut(selectedCutID);
  if (!selectedCutID) return;
  dropZoomSelection();
  dropSpeedSelection();
  selectPointerHide(std::nullopt);
  selectMask(std::nullopt);
}

void VideoEditorWindowController::selectSpeed(std::optional<QUuid> id) {
  selectedSpeedID = existing(edit_.speeds, id);
  timeline_->setSelectedSpeed(selectedSpeedID);
  if (selectedSpeedID) {
    dropZoomSelection();
    dropCutSelection();
    selectPointerHide(std::nullopt);
    selectMask(std::nullopt);
  }
  if (const std::optional<VideoSpeed> speed = selectedSpeed()) {
    selectTab(Tab::speed);
    if (currentTime_ < speed->start || currentTime_ > speed->end) seek(speed->start);
  }
  refreshSpeedPane();
}

void VideoEditorWindowController::selectPointerHide(std::optional<QUuid> id) {
  selectedPointerHideID = existing(edit_.pointerHides, id);
  timeline_->setSelectedPointerHide(selectedPointerHideID);
  if (!selectedPointerHideID) return;
  if (selectedZoomID) selectZoom(std::nullopt);
  if (selectedSpeedID) selectSpeed(std::nullopt);
  if (selectedCutID) selectCut(std::nullopt);
  selectMask(std::nullopt);
}

void VideoEditorWindowController::selectMask(std::optional<QUuid> id) {
  selectedMaskID = existing(edit_.masks, id);
  timeline_->setSelectedMask(selectedMaskID);
  if (const std::optional<VideoMask> mask = selectedMask()) {
    if (selectedZoomID) selectZoom(std::nullopt);
    if (selectedSpeedID) selectSpeed(std::nullopt);
    if (selectedCutID) selectCut(std::nullopt);
    if (selectedPointerHideID) selectPointerHide(std::nullopt);
    selectTab(Tab::mask);
    if (currentTime_ < mask->start || currentTime_ >= mask->end)
      seek(mask->start + std::min((mask->end - mask->start) / 2, 0.5));
  }
  refreshMaskPane();
}

// --- Title ---

void VideoEditorWindowController::commitTitle() {
  const QString typed = titleField_->text().trimmed();
  if (typed.isEmpty()) {
    titleField_->setText(title_);
    return;
  }
  if (typed == title_) return;
  if (auto* store = dynamic_cast<CaptureStore*>(&RecordingServices::library())) {
    if (auto renamed = store->rename(entryID_, typed); !renamed) {
      titleField_->setText(title_);
      CaptureUI::present(renamed.error());
      timeline_->setFocus();
      return;
    }
  }
  title_ = typed;
  window_->setWindowTitle(title_);
  timeline_->setFocus();
}

// --- Default look ---

std::optional<VideoLook> VideoEditorWindowController::defaultLook(const AppSettings& settings) {
  const std::optional<QByteArray> data = settings.value(defaultLookKey());
  if (!data) return std::nullopt;
  const nlohmann::json object =
      json::parseOrDiscarded(std::string_view(data->constData(), std::size_t(data->size())), lookLimits);
  if (object.is_discarded()) return std::nullopt;
  return VideoLook::fromJson(object);
}

void VideoEditorWindowController::saveDefaultLook(const std::optional<VideoLook>& look, AppSettings& settings) {
  if (!look || look->normalized().isDefault()) return settings.setValue(defaultLookKey(), std::optional<QByteArray>());
  const std::string text = look->toJson().dump();
  settings.setValue(defaultLookKey(), std::optional<QByteArray>(QByteArray::fromStdString(text)));
}

void VideoEditorWindowController::useLookForNewRecordings() {
  std::optional<VideoLook> look = edit_.look;
  if (look) look->device.reset();
  saveDefaultLook(look, settings_);
  const bool plain = !look || look->isDefault();
  Toast::show(L10n::localized(plain ? QStringLiteral("New recordings open without a background")
                                    : QStringLiteral("New recordings open with this look")));
}

// --- Copy Frame ---

void VideoEditorWindowController::copyFrame() {
  if (!info_) return;
  const ClipboardRequest ticket = ClipboardRequest::begin();
  const std::optional<ImageCompression> compression = CompressionSettings::imageCompression(settings_);
  frameCopy_.request_stop();
  frameCopy_ = std::stop_source();
  QPointer self(this);
  QThreadPool::globalInstance()->start([self, ticket, compression, token = frameCopy_.get_token(),
                                        source = videoURL_, edit = edit_, events = events_,
                                        settings = exportSettings_, time = currentTime_] {
    auto still = VideoExport::renderStill(source, edit, events, settings.resolution, settings.codec,
                                          settings.framesPerSecond, time);
    QByteArray png;
    if (still) {
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      if (!still->save(&buffer, "PNG")) png.clear();
    }
    MainQueue::async([self, ticket, compression, token, still = std::move(still), png = std::move(png)] {
      if (!self) return;
      const auto finished = [&] {
        if (self->frameCopied) self->frameCopied();
      };
      if (token.stop_requested()) return finished();
      if (!still) {
        CaptureUI::present(still.error());
        return finished();
      }
      if (png.isEmpty()) {
        CaptureUI::present(CaptureError::imageUnavailable());
        return finished();
      }
      auto written = ticket.perform([&] { return CaptureActions::copyPNG(png, compression); });
      if (written)
        ImageCompressor::showCopiedToast(Format::pixelSize(still->width(), still->height()),
                                         QStringLiteral("checkmark"));
      else
        CaptureUI::present(written.error());
      finished();
    });
  });
}

// --- Closing ---

void VideoEditorWindowController::windowWillClose() {
  if (isClosed_) return;
  isClosed_ = true;
  player_->pause();
  frameCopy_.request_stop();
  for (std::stop_source& task : tasks_) task.request_stop();
  detailTask_.request_stop();
  lookPane_->finishColorEditing();
  history_->clear();
  player_->setItem(std::nullopt);
  auto& editors = registry();
  if (auto found = editors.find(entryID_); found != editors.end() && found->second == this) {
    editors.erase(found);
    deleteLater();
  }
}

VideoEditorWindowController::~VideoEditorWindowController() {
  observer_.reset();
  for (std::stop_source& task : tasks_) task.request_stop();
  detailTask_.request_stop();
  frameCopy_.request_stop();
  delete window_;
}

}  // namespace pictavo
