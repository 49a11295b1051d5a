#pragma once

#include "capture/engine/recording/events/recording_cursor_shape.h"
#include "capture/engine/recording/events/recording_event_journal_chunk.h"
#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/events/recording_input.h"
#include "capture/engine/recording/media_time.h"
#include "capture/engine/recording/recording_timeline.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace pictavo {

// The input of one recording as it happens: pointer, buttons, cursor images, key texts, typing and markers,
// on the recording clock. Called from several threads; one lock guards everything, so a chunk or a document
// is built from one consistent snapshot. Times become movie seconds only when the document is built.
class RecordingEventLog {
 public:
  // `area` is the recorded area in global screen points, origin bottom-left of the main display, y up.
  explicit RecordingEventLog(const QRectF& area);
  // Rebuilt from a journal's chunks, for one document.
  explicit RecordingEventLog(const std::vector<RecordingEventJournalChunk>& chunks);

  RecordingEventLog(const RecordingEventLog&) = delete;
  RecordingEventLog& operator=(const RecordingEventLog&) = delete;

  QRectF area() const;
  // Later positions are relative to the new area; stored ones stay as they are.
  void setArea(const QRectF& area);

  void record(const RecordingInputEvent& event, MediaTime at);
  void addKey(const QString& text, MediaTime at);
  void addTyped(MediaTime at);
  void addMark(MediaTime at);

  // Everything added since the last chunk, without header or timeline.
  RecordingEventJournalChunk takeChunk();

  // The finished document: times in movie milliseconds, positions in tenths of a point; no camera and no
  // click colour (the recorder adds them).
  RecordingEvents makeEvents(const RecordingTimeline& timeline, int framesPerSecond,
                             const RecordingEvents::Source& source, const RecordingEvents::InVideo& inVideo,
                             const std::optional<RecordingEvents::InVideo>& shows, double duration) const;

  // Smaller pointer moves on both axes are not stored.
  static constexpr double moveThreshold = 0.25;

 private:
  struct Move {
    MediaTime t;
    QPointF point;
  };
  struct Down {
    MediaTime t;
    QPointF point;
    RecordingEvents::MouseButton button;
    int count;
  };
  struct Up {
    MediaTime t;
    RecordingEvents::MouseButton button;
  };
  struct Key {
    MediaTime t;
    QString text;
  };
  struct ShapeChange {
    MediaTime t;
    std::optional<int> shape;
  };
  // How much of each list the journal already has.
  struct Journaled {
    std::size_t moves = 0, downs = 0, ups = 0, keys = 0, typed = 0, marks = 0, shapes = 0, shapeChanges = 0;
  };

  QPointF relative(const QPointF& point) const;
  void recordShape(const std::optional<RecordingCursorShape>& shape, MediaTime at);

  mutable std::mutex lock_;
  QRectF area_;
  std::vector<Move> moves_;
  std::vector<Down> downs_;
  std::vector<Up> ups_;
  std::vector<Key> keys_;
  std::vector<MediaTime> typed_;
  std::vector<MediaTime> marks_;
  std::vector<RecordingCursorShape> shapes_;
  std::vector<ShapeChange> shapeChanges_;
  Journaled journaled_;
};

}  // namespace pictavo
