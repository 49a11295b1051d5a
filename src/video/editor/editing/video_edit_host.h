#pragma once

#include "media/scene/video_edit.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace pictavo {

struct RecordingEvents;

// The segment kinds the editor selects one of at a time.
enum class VideoSegmentKind { zoom, speed, cut, pointerHide, mask };

// Views the editor refreshes after an edit; a commit refreshes all of them except the Zoom pane.
enum class VideoEditorRefresh { zoom, speed, mask, timeline, exportPane };

// What the editing operations need of the editor window: its edit, the loaded file's facts, the playhead and the
// selection. The window implements it; tests implement it with plain fields.
class VideoEditHost {
 public:
  virtual ~VideoEditHost() = default;

  // The recording's length in seconds; none until the file has loaded.
  virtual std::optional<double> duration() const = 0;
  virtual const VideoEdit& edit() const = 0;
  // The recorded input events; null when the recording has none.
  virtual const RecordingEvents* events() const = 0;
  virtual double currentTime() const = 0;

  // Replaces the edit in memory only, as a drag goes on.
  virtual void setEdit(const VideoEdit& edit) = 0;
  // Normalises `edit`, records one undo step when it differs from the last committed one, stores it and refreshes
  // everything but the Zoom pane.
  virtual void commit(const VideoEdit& edit) = 0;
  // Rebuilds the renderer from the edit in memory and shows the new picture; nothing is stored.
  virtual void refreshLive() = 0;
  virtual void refresh(VideoEditorRefresh pane) = 0;

  virtual std::optional<QUuid> selected(VideoSegmentKind kind) const = 0;
  // Selecting shows the kind's tab and brings the playhead into the segment; none deselects.
  virtual void select(VideoSegmentKind kind, std::optional<QUuid> id) = 0;

  // Where the timeline puts a new zoom, speed-up or pointer hide around t: centred in the free gap, shortened to
  // fit it; none when the gap is too short.
  virtual std::optional<double> newSegmentStart(VideoSegmentKind kind, double t) const = 0;
  // Where the timeline puts a new mask around t.
  virtual double newMaskStart(double t) const = 0;
  // Whether the editor draws the pointer, so that it can be hidden.
  virtual bool canHidePointer() const = 0;
};

}  // namespace pictavo
