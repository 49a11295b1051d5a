#pragma once

#include "video/editor/editing/video_edit_host.h"

#include <Qt>

#include <vector>

class QKeyEvent;

namespace pictavo {

class VideoSegmentEdits;

// The playback and timeline side the editor's keys reach.
class VideoEditorTransport {
 public:
  virtual ~VideoEditorTransport() = default;
  virtual void togglePlayback() = 0;
  // Pauses when playing, seeks (clamped to the recording) and scrolls the timeline to the time when it is out of
  // view.
  virtual void goTo(double t) = 0;
  virtual double frameStep() const = 0;
  virtual std::vector<double> markers() const = 0;
  // Multiplies the timeline's zoom, anchored at the playhead when it is in view, else at the view's middle.
  virtual void zoomTimeline(double factor) = 0;
  // Every distinct trim and segment boundary, sorted.
  virtual std::vector<double> editPoints() const = 0;
  virtual void setTrimStartAtPlayhead() = 0;
  virtual void setTrimEndAtPlayhead() = 0;
};

// The editor window's own keys: playback, steps and jumps, trim, adding and deleting segments, timeline zoom.
// Keys with Ctrl, Alt or Meta are left to the rest of the window; Shift is allowed.
class VideoEditorKeys {
 public:
  VideoEditorKeys(VideoEditHost& host, VideoEditorTransport& transport, VideoSegmentEdits& edits)
      : host_(host), transport_(transport), edits_(edits) {}

  // True when the key was used.
  bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
  bool handleKey(const QKeyEvent& event);

 private:
  bool hasSelection() const;
  void clearSelection();

  VideoEditHost& host_;
  VideoEditorTransport& transport_;
  VideoSegmentEdits& edits_;
};

}  // namespace pictavo
