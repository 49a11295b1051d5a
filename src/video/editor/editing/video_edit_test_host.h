#pragma once

#include "capture/engine/recording/events/recording_events.h"
#include "media/export/video_edit_export.h"
#include "video/editor/editing/video_edit_host.h"
#include "video/editor/editing/video_export_host.h"
#include "video/timeline/video_timeline_view.h"

#include <QWidget>

#include <map>
#include <memory>

namespace pictavo::testing {

// A host of plain fields: commits normalise as the editor does and count as undo steps only when they change
// something. `Base` is the host interface it stands in for.
template <class Base = VideoEditHost>
class FakeEditHostOf : public Base {
 public:
  std::optional<double> loaded = 10.0;
  VideoEdit current;
  std::optional<RecordingEvents> recorded;
  double playhead = 0;
  bool pointerDrawn = true;
  std::map<VideoSegmentKind, QUuid> selection;
  int commits = 0;
  int undoSteps = 0;
  int liveRefreshes = 0;
  std::vector<VideoEditorRefresh> refreshes;

  std::optional<double> duration() const override { return loaded; }
  const VideoEdit& edit() const override { return current; }
  const RecordingEvents* events() const override { return recorded ? &*recorded : nullptr; }
  double currentTime() const override { return playhead; }
  void setEdit(const VideoEdit& edit) override { current = edit; }
  void commit(const VideoEdit& edit) override {
    ++commits;
    const VideoEdit normalized = VideoEditExport::normalized(edit, loaded.value_or(0));
    if (!(normalized == committed)) ++undoSteps;
    current = committed = normalized;
  }
  void refreshLive() override { ++liveRefreshes; }
  void refresh(VideoEditorRefresh pane) override { refreshes.push_back(pane); }
  std::optional<QUuid> selected(VideoSegmentKind kind) const override {
    const auto found = selection.find(kind);
    return found == selection.end() ? std::nullopt : std::optional<QUuid>(found->second);
  }
  void select(VideoSegmentKind kind, std::optional<QUuid> id) override {
    if (id) {
      selection[kind] = *id;
    } else {
      selection.erase(kind);
    }
  }
  bool canHidePointer() const override { return pointerDrawn; }
  // The timeline's own placement, over the edit as it is.
  std::optional<double> newSegmentStart(VideoSegmentKind kind, double t) const override {
    VideoTimelineView view;
    view.setDuration(loaded.value_or(0));
    switch (kind) {
      case VideoSegmentKind::zoom:
        view.setZooms(current.zooms.value_or(std::vector<VideoZoom>{}));
        return view.newZoomStart(t);
      case VideoSegmentKind::speed:
        view.setSpeeds(current.speeds);
        return view.newSpeedStart(t);
      case VideoSegmentKind::pointerHide:
        view.setPointerHides(current.pointerHides);
        return view.newPointerHideStart(t);
      default:
        return std::nullopt;
    }
  }
  double newMaskStart(double t) const override {
    VideoTimelineView view;
    view.setDuration(loaded.value_or(0));
    return view.newMaskStart(t);
  }

  // Starts from `edit` as the last committed state.
  void start(const VideoEdit& edit) { current = committed = edit; }

 private:
  VideoEdit committed;
};

using FakeEditHost = FakeEditHostOf<>;

// An editor with a window, a movie, its facts, export settings and captions, all plain fields.
class FakeExportHost : public FakeEditHostOf<VideoExportHost> {
 public:
  std::unique_ptr<QWidget> shownWindow = std::make_unique<QWidget>();
  std::filesystem::path movie;
  std::optional<VideoFileInfo> facts;
  VideoExportSettings settings;
  std::optional<RecordingCaptions> recordingCaptions;
  int stateChanges = 0;

  QWidget* window() const override { return shownWindow.get(); }
  std::optional<VideoFileInfo> info() const override { return facts; }
  std::filesystem::path videoURL() const override { return movie; }
  std::optional<QUuid> entry;
  std::optional<QUuid> entryID() const override { return entry; }
  QString title() const override { return QStringLiteral("Demo"); }
  std::shared_ptr<const RecordingEvents> sharedEvents() const override { return nullptr; }
  VideoExportSettings exportSettings() const override { return settings; }
  const std::optional<RecordingCaptions>& captions() const override { return recordingCaptions; }
  SharedCaptionLines captionLines() const override {
    return recordingCaptions ? recordingCaptions->sharedLines() : nullptr;
  }
  double recordedFrameRate() const override { return 30; }
  void exportStateChanged() override { ++stateChanges; }
};


}  // namespace pictavo::testing
