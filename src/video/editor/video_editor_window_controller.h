#pragma once

#include "capture/engine/recording/events/recording_events.h"
#include "captions/recording_captions.h"
#include "media/export/camera_recording.h"
#include "media/export/video_export_settings.h"
#include "media/export/video_file_info.h"
#include "media/export/video_loudness.h"
#include "media/scene/video_edit.h"
#include "media/scene/video_key_card.h"
#include "media/scene/video_scene_renderer.h"
#include "media/scene/video_time_map.h"
#include "platform/notifications/notification_center.h"
#include "video/inspector/video_look_pane.h"
#include "video/inspector/video_sound_pane.h"

#include <QObject>
#include <QPointer>
#include <QTransform>
#include <QUuid>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QSlider;
class QUndoStack;
class QWidget;

namespace pictavo {

class AppSettings;
class Label;
class OBButton;
class SegmentedControl;
class SymbolButton;
class VideoCaptionOverlay;
class VideoEditComposition;
class VideoEditorEditingHost;
class VideoEditorStage;
class VideoLookPane;
class VideoMaskPane;
class VideoPlayButton;
class VideoPlayerSurface;
class VideoPreviewPlayer;
class VideoSceneSource;
class VideoSpeedPane;
class VideoTimelineView;
class VideoZoomPane;


// The editor of one recording of the history: its edit, what was loaded for it, the preview player, the selection,
// the undo history and every view of its window. One per history entry, made or brought forward by open(). Main
// thread only.
//
// Every committed change of the edit ends in editChanged(): it cleans the edit for the movie's length, records one
// undo step, writes the edit to the history at once and refreshes the preview and the panes. Live reports (a
// slider or a drag still moving) go through liveEditChanged(), which only redraws.
class VideoEditorWindowController : public QObject {
  Q_OBJECT

 public:
  enum class Tab { look, zoom, speed, mask, sound, export_ };
  static constexpr std::array<Tab, 6> allTabs{Tab::look, Tab::zoom, Tab::speed, Tab::mask, Tab::sound, Tab::export_};
  static std::optional<Tab> tab(int rawValue);

  // The editor showing the entry, brought forward; made when none is open. None when the recording is missing.
  static VideoEditorWindowController* open(const QUuid& entryID);
  // The open editors by entry id.
  static const std::map<QUuid, VideoEditorWindowController*>& openEditors();

  VideoEditorWindowController(const QUuid& entryID, std::filesystem::path videoURL, VideoEdit edit,
                              AppSettings& settings);
  ~VideoEditorWindowController() override;

  // Where the window goes without a saved frame, on a screen's visible frame, for a minimum size.
  static QRect placedFrame(const QRect& visible, QSize minimum);

  // --- The seam for edits ---
  const VideoEdit& edit() const { return edit_; }
  // The edit as it is now changed in place; commit with editChanged() or show live with liveEditChanged().
  VideoEdit& editInPlace() { return edit_; }
  // Commits the edit: normalised for the movie, one undo step (when asked and something changed), an immediate
  // store write (when asked), then the preview and the panes.
  void editChanged(bool registersUndo = true, bool saves = true);
  // Replaces the edit and commits it with undo and saving; `undoName` names the step in the Edit menu.
  void editChanged(VideoEdit newEdit, const QString& undoName = {});
  // Places the camera bubble, kept whole on the preview canvas; nothing without the camera movie.
  void setBubble(const VideoBubble& bubble, bool live);
  bool hasCameraMedia() const { return cameraMedia_.has_value(); }
  // A change still in progress: a new renderer, the export frame rate rule and the picture; nothing recorded.
  void liveEditChanged();
  // Restores an edit from undo or redo.
  void applyUndoneEdit(const VideoEdit& edit);
  const VideoEdit& savedEdit() const { return savedEdit_; }
  QUndoStack& history() const { return *history_; }

  // The playhead in source seconds.
  double currentTime() const { return currentTime_; }
  void seek(double time);
  void togglePlayback();
  // The window's keys, offered before the focused view's own handling; true when used.
  bool handleKey(QKeyEvent* event);
  bool isPlaying() const;
  double playbackSpeed() const { return playbackSpeed_; }
  void setPlaybackSpeed(int index);

  // Selection, by segment id.
  std::optional<QUuid> selectedZoomID, selectedCutID, selectedSpeedID, selectedPointerHideID, selectedMaskID;
  std::optional<VideoZoom> selectedZoom() const;
  std::optional<VideoSpeed> selectedSpeed() const;
  std::optional<VideoMask> selectedMask() const;
  Tab currentTab() const { return tab_; }
  void selectTab(Tab tab);
  // Selects one segment (clearing the others) and shows its tab.
  void selectZoom(std::optional<QUuid> id);
  void selectCut(std::optional<QUuid> id);
  void selectSpeed(std::optional<QUuid> id);
  void selectMask(std::optional<QUuid> id);
  void selectPointerHide(std::optional<QUuid> id);

  // What was loaded.
  const QUuid& entryID() const { return entryID_; }
  const std::filesystem::path& videoURL() const { return videoURL_; }
  const std::optional<VideoFileInfo>& info() const { return info_; }
  const std::shared_ptr<const RecordingEvents>& events() const { return events_; }
  const std::optional<RecordingCaptions>& captions() const { return captions_; }
  // The lines of `captions()`, copied once per version for the views.
  const SharedCaptionLines& captionLines() const { return captionLines_; }
  // What the Sound pane shows of evening out and noise reduction.
  void setVoiceStates(const VideoSoundPane::Voice& voice, const VideoSoundPane::Voice& noise);
  // The voice the preview plays as the export would: the noise-reduced file in place of the recorded
  // microphone, and the loudness that evens it out.
  void setPreviewVoice(const std::optional<std::filesystem::path>& voice, const std::optional<VideoLoudness>& loudness);
  // While a caption line is dragged: the preview shows these; the next overlay refresh puts back the stored ones.
  void previewCaptions(const RecordingCaptions& captions);
  // Holds newly stored captions and redraws what shows them.
  void setCaptions(const std::optional<RecordingCaptions>& captions);
  const std::vector<VideoKeyCard>& keyCards() const { return keyCards_; }
  const std::optional<VideoExportError>& loadError() const { return loadError_; }
  const VideoSceneRenderer& renderer() const { return *renderer_; }
  const VideoTimeMap& timeMap() const { return timeMap_; }
  VideoExportSettings& exportSettings() { return exportSettings_; }
  bool frameRateFollowsEdit = true;
  void followEditFrameRate();
  AppSettings& settings() const { return settings_; }
  const QString& title() const { return title_; }
  bool isClosed() const { return isClosed_; }
  bool hasSavedFrame() const { return hasSavedFrame_; }
  // The recording's frame rate: the events' when it is an offered rate, else the file's, else 30.
  double recordedFrameRate() const;
  // The phone the recording shows, when the events name one.
  std::optional<VideoDevice> phoneDevice() const;
  // Whether the pointer and the keys were recorded, and as part of the picture or to be drawn.
  VideoLookPane::Pointer pointerAvailability() const;
  VideoLookPane::Pointer keysAvailability() const;

  // The window, the parent of the editor's dialogs.
  QWidget* window() const { return window_; }
  VideoTimelineView* timeline() const { return timeline_; }
  VideoLookPane* lookPane() const { return lookPane_; }
  VideoZoomPane* zoomPane() const { return zoomPane_; }
  VideoSpeedPane* speedPane() const { return speedPane_; }
  VideoMaskPane* maskPane() const { return maskPane_; }
  VideoSoundPane* soundPane() const { return soundPane_; }
  QWidget* exportPane() const { return exportPane_; }
  VideoEditorStage* stage() const { return stage_; }
  VideoPlayerSurface* playerView() const { return playerView_; }
  VideoPreviewPlayer& player() const { return *player_; }
  QLineEdit* titleField() const { return titleField_; }
  Label* subtitle() const { return subtitle_; }
  QLabel* timeLabel() const { return timeLabel_; }
  QLabel* keepLabel() const { return keepLabel_; }
  Label* previewMessage() const { return previewMessage_; }
  VideoPlayButton* playButton() const { return playButton_; }
  QComboBox* speedPopup() const { return speedPopup_; }
  SegmentedControl* tabControl() const { return tabControl_; }
  OBButton* headerCopyButton() const { return headerCopyButton_; }
  OBButton* headerShareButton() const { return headerShareButton_; }
  OBButton* headerExportButton() const { return headerExportButton_; }
  OBButton* addZoomButton() const { return addZoomButton_; }
  OBButton* cutButton() const { return cutButton_; }
  OBButton* speedUpButton() const { return speedUpButton_; }
  OBButton* trimButton() const { return trimButton_; }
  SymbolButton* microphoneMute() const { return microphoneMute_; }
  SymbolButton* systemMute() const { return systemMute_; }
  QSlider* timelineZoom() const { return timelineZoom_; }

  // Refreshes: each writes everything one part of the window shows.
  void refreshFileFacts();
  void refreshTransport();
  void refreshTimelineState();
  void refreshTimelineZoomControls();
  // Zooms the timeline by `factor` around the playhead when it is in view, else around the view's middle.
  void stepTimelineZoom(double factor);
  void toggleMute(RecordingAudioRole role);
  void refreshLookPane();
  void refreshZoomPane();
  void refreshSpeedPane();
  void refreshMaskPane();
  void refreshSoundPane();
  void refreshCaptionOverlay();
  // The overlay's style and visibility from the edit, also while a style slider moves.
  void refreshCaptionStyle();
  // The captions pane shows the edit's captions, options and cut lines, and the line at the playhead.
  void refreshCaptionsPane();
  // The overlay's time and, on the Sound tab, the pane's current line follow the playhead.
  void syncCaptionsToPlayhead();
  // The preview of the current renderer at the playhead (the paused still, or the next played frame).
  void renderPoster();
  // The export's frame rate changed: the paused still takes its frame duration.
  void followExportFrameRate();

  // Trim at the playhead ("i", "o") and its reset; the first two do nothing before the file is loaded.
  void setTrimStartAtPlayhead();
  void setTrimEndAtPlayhead();
  void resetTrim();
  QMenu* makeTrimMenu();
  // Every distinct edit boundary, ascending: the trim and each segment's ends.
  std::vector<double> editPoints() const;
  bool hasSelection() const;
  std::optional<QUuid> existingZoomID(const std::optional<QUuid>& id) const;
  // The pointer is drawable and the edit shows it.
  bool pointerIsDrawn() const;
  // What speeding up the recorded typing would add.
  std::vector<VideoSpeed> typingSpeedUps() const;

  // Copy Frame: the frame at the playhead as the export would render it, on the clipboard as a PNG.
  void copyFrame();
  // Renames the history entry from the title field's text.
  void commitTitle();
  // The look of new edits; none when none is stored or it does not read.
  static std::optional<VideoLook> defaultLook(const AppSettings& settings);
  static void saveDefaultLook(const std::optional<VideoLook>& look, AppSettings& settings);
  void useLookForNewRecordings();

  // Called each time a load attempt ends, and after each frame copy.
  std::function<void()> onLoad;
  std::function<void()> frameCopied;
  // The editing operations, the exports and the Export tab.
  VideoEditorEditingHost& editing() const { return *editing_; }

 private:
  struct Loaded;
  class Window;

  void buildWindowContent();
  QWidget* buildTimelinePanel(QWidget* parent);
  double zoomAnchor() const;
  void connectPanes();
  void connectTimeline();
  void connectEditing();
  void startLoading();
  void applyLoaded(Loaded loaded);
  void failLoading(VideoExportError error);
  void showUnplayable();
  void refreshWindow(bool withOverlay);
  void loadTimelineMedia();
  void refreshDetailFrames();
  std::shared_ptr<const VideoSceneRenderer> makeRenderer() const;
  void saveEdit();
  void rebuildPlayerItem();
  void refreshVideoComposition();
  // The gains of the edit and the voice's loudness, heard from the playing sound's next piece on.
  void refreshAudioMix();
  std::function<double(RecordingAudioRole)> previewGain() const;
  // 60 with motion, a speed-up or a recorded rate above 45, else 30.
  int previewFrameRate() const;
  void recordingStoreChanged(const Notification& notification);
  void windowWillClose();
  void playerTicked(double output);
  void playerEnded();
  void placeWindow();
  // Empty one kind of selection, in the controller and on the timeline.
  void dropZoomSelection();
  void dropSpeedSelection();
  void dropCutSelection();
  void bringForward();
  std::optional<std::pair<double, double>> keptBounds() const;
  void runTask(std::function<void(std::stop_token)> work);

  const QUuid entryID_;
  const std::filesystem::path videoURL_;
  VideoEdit edit_;
  VideoEdit savedEdit_;
  AppSettings& settings_;
  std::optional<VideoFileInfo> info_;
  QTransform orientation_;
  QImage posterPicture_;  // the recorded picture at the playhead, for the pads
  std::shared_ptr<const RecordingEvents> events_;
  std::shared_ptr<VideoPointerPathCache> pointerPaths_;
  std::vector<VideoKeyCard> keyCards_;
  std::optional<RecordingCaptions> captions_;
  SharedCaptionLines captionLines_;
  std::optional<CameraRecording> cameraMedia_;
  std::vector<float> clickSound_;
  std::optional<VideoExportError> loadError_;
  double currentTime_ = 0;
  VideoExportSettings exportSettings_;
  bool isClosed_ = false;
  bool hasSavedFrame_ = false;
  bool reportedSaveError_ = false;
  Tab tab_ = Tab::look;
  double playbackSpeed_ = 1;
  QString title_;
  std::shared_ptr<const VideoSceneRenderer> renderer_;
  VideoTimeMap timeMap_;
  std::shared_ptr<const VideoEditComposition> editComposition_;
  std::shared_ptr<VideoSceneSource> sceneSource_;
  std::optional<VideoTimeMap> overlayMadeFor_;
  std::vector<std::stop_source> tasks_;
  std::stop_source detailTask_;
  std::stop_source frameCopy_;
  NotificationCenter::Observation observer_;

  QUndoStack* history_ = nullptr;
  QWidget* window_ = nullptr;
  VideoPreviewPlayer* player_ = nullptr;
  QLineEdit* titleField_ = nullptr;
  Label* subtitle_ = nullptr;
  OBButton* headerCopyButton_ = nullptr;
  OBButton* headerShareButton_ = nullptr;
  OBButton* headerExportButton_ = nullptr;
  VideoEditorStage* stage_ = nullptr;
  VideoPlayerSurface* playerView_ = nullptr;
  VideoPlayerSurface* posterView_ = nullptr;
  VideoCaptionOverlay* captionOverlay_ = nullptr;
  Label* previewMessage_ = nullptr;
  VideoPlayButton* playButton_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  OBButton* addZoomButton_ = nullptr;
  OBButton* cutButton_ = nullptr;
  OBButton* speedUpButton_ = nullptr;
  OBButton* trimButton_ = nullptr;
  QComboBox* speedPopup_ = nullptr;
  VideoTimelineView* timeline_ = nullptr;
  SymbolButton* microphoneMute_ = nullptr;
  SymbolButton* systemMute_ = nullptr;
  Label* microphoneTitle_ = nullptr;
  Label* systemTitle_ = nullptr;
  QLabel* keepLabel_ = nullptr;
  Label* markerKeys_ = nullptr;
  QSlider* timelineZoom_ = nullptr;
  SymbolButton* timelineZoomOut_ = nullptr;
  SymbolButton* timelineZoomIn_ = nullptr;
  SegmentedControl* tabControl_ = nullptr;
  std::map<Tab, QWidget*> tabPanes_;
  VideoLookPane* lookPane_ = nullptr;
  VideoZoomPane* zoomPane_ = nullptr;
  VideoSpeedPane* speedPane_ = nullptr;
  VideoMaskPane* maskPane_ = nullptr;
  VideoSoundPane* soundPane_ = nullptr;
  QWidget* exportPane_ = nullptr;
  VideoSoundPane::Voice voiceState_ = VideoSoundPane::Idle{};
  VideoSoundPane::Voice noiseState_ = VideoSoundPane::Idle{};
  std::optional<std::filesystem::path> previewVoice_;
  std::optional<VideoLoudness> previewLoudness_;
  // Last, so that it goes first: it refers to the views above.
  std::unique_ptr<VideoEditorEditingHost> editing_;
};

// How the editor reaches the application: its window registry. Filled at start-up.
struct VideoEditorHooks {
  static VideoEditorHooks& shared();
  // Registers the window with the application's window registry and shows it.
  std::function<void(QWidget*)> showWindow;
  // The save and open panels of look preset files, shared with the image editor's presets.
  VideoLookPane::PresetFiles lookPresetFiles;

  template <class V>
  void forEachHook(V&& visit) {
    visit("showWindow", showWindow);
    visit("lookPresetFiles.exportPreset", lookPresetFiles.exportPreset);
    visit("lookPresetFiles.chooseImport", lookPresetFiles.chooseImport);
  }
};

}  // namespace pictavo
