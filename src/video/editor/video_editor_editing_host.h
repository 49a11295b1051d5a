#pragma once

#include "video/editor/editing/video_editor_captions.h"
#include "video/editor/editing/video_editor_exports.h"
#include "video/editor/editing/video_editor_voice.h"
#include "video/editor/editing/video_editor_keys.h"
#include "video/editor/editing/video_export_host.h"
#include "video/editor/editing/video_segment_edits.h"
#include "media/export/video_export_settings.h"
#include "media/scene/video_edit.h"

#include <memory>
#include <optional>

namespace pictavo {

class VideoEditorWindowController;
class VideoExportPane;

// The editor window as the editing operations see it: their host and transport, and the owner of the segment
// edits, the keys, the exports and the Export tab.
class VideoEditorEditingHost : public VideoExportHost, public VideoEditorTransport {
 public:
  explicit VideoEditorEditingHost(VideoEditorWindowController& editor);
  ~VideoEditorEditingHost() override;

  VideoSegmentEdits& segments() { return segments_; }
  VideoEditorKeys& keys() { return keys_; }
  VideoEditorExports& exports() { return *exports_; }
  VideoExportPane* exportPane() const { return pane_; }
  VideoEditorCaptions& captions() { return *captions_; }
  VideoCaptionsPane* captionsPane() const { return captionsPane_; }
  // The Sound tab came into view: the first caption check starts.
  void soundTabShown();
  // A drag of the camera bubble on the preview (translation in fractions of the canvas, y down).
  void dragBubble(QPointF translation, bool ended);
  // Noise reduction and evening out, for the edit's switches as they are now.
  void startVoiceWork();
  const VideoEditorVoice& voice() const { return voice_; }
  // Loading ended: the Export tab and, when it shows, the Sound tab's captions follow.
  void loaded();
  // Brings the Export tab and the header's commands in line with the state.
  void refreshExportPane();

  // VideoEditHost
  std::optional<double> duration() const override;
  const VideoEdit& edit() const override;
  const RecordingEvents* events() const override;
  double currentTime() const override;
  void setEdit(const VideoEdit& edit) override;
  void commit(const VideoEdit& edit) override;
  void refreshLive() override;
  void refresh(VideoEditorRefresh pane) override;
  std::optional<QUuid> selected(VideoSegmentKind kind) const override;
  void select(VideoSegmentKind kind, std::optional<QUuid> id) override;
  bool canHidePointer() const override;
  std::optional<double> newSegmentStart(VideoSegmentKind kind, double t) const override;
  double newMaskStart(double t) const override;

  // VideoExportHost
  QWidget* window() const override;
  std::optional<VideoFileInfo> info() const override;
  std::filesystem::path videoURL() const override;
  std::optional<QUuid> entryID() const override;
  QString title() const override;
  std::shared_ptr<const RecordingEvents> sharedEvents() const override;
  VideoExportSettings exportSettings() const override;
  const std::optional<RecordingCaptions>& captions() const override;
  SharedCaptionLines captionLines() const override;
  double recordedFrameRate() const override;
  void exportStateChanged() override;

  // VideoEditorTransport
  void togglePlayback() override;
  void goTo(double t) override;
  double frameStep() const override;
  std::vector<double> markers() const override;
  void zoomTimeline(double factor) override;
  std::vector<double> editPoints() const override;
  void setTrimStartAtPlayhead() override;
  void setTrimEndAtPlayhead() override;

 private:
  void connectExportPane();
  void changeSettings(const VideoExportSettings& settings);
  void measureGIF(const VideoEdit& edit, VideoResolution resolution);
  void measureMovie(const VideoEdit& edit, const VideoExportSettings& settings);

  VideoEditorWindowController& editor_;
  VideoSegmentEdits segments_{*this};
  VideoEditorKeys keys_{*this, *this, segments_};
  std::unique_ptr<VideoEditorExports> exports_;
  VideoExportPane* pane_ = nullptr;
  VideoCaptionsPane* captionsPane_ = nullptr;
  std::unique_ptr<VideoEditorCaptions> captions_;
  VideoEditorVoice voice_;
  std::optional<VideoBubble> draggedBubble_;  // the bubble as the drag under way began
  struct GIFMeasure {
    VideoEdit edit;
    VideoResolution resolution = VideoResolution::original;
  };
  std::optional<GIFMeasure> gifMeasured_;    // what the last GIF measure was of
  bool gifMeasuring_ = false;
  std::optional<double> gifBytesPerPixel_;   // the last measure's result
  struct MovieMeasure {
    VideoEdit edit;
    VideoExportSettings settings;
  };
  std::optional<MovieMeasure> movieMeasured_;  // what the last movie measure was of
  bool movieMeasuring_ = false;
  double movieRateFactor_ = 1.0;               // the last movie measure's result
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pictavo
