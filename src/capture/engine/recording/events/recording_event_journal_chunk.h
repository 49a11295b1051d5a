#pragma once

#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/recording_timeline.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo {

// One line of the journal "events.partial": what the event log collected since the previous line, and where
// present the recording's header and its timeline. Times are clock seconds, not movie seconds; positions are
// unrounded points from the recorded area's top-left corner.
struct RecordingEventJournalChunk {
  struct Header {
    int framesPerSecond = 0;
    RecordingEvents::Source source{};
    RecordingEvents::InVideo inVideo{};
    std::optional<RecordingEvents::InVideo> shows{};
    std::optional<QString> clickColor{};
    bool operator==(const Header&) const = default;
  };
  struct Down {
    double t = 0;
    double x = 0;
    double y = 0;
    RecordingEvents::MouseButton button = RecordingEvents::MouseButton::left;
    int count = 1;
    bool operator==(const Down&) const = default;
  };
  struct Up {
    double t = 0;
    RecordingEvents::MouseButton button = RecordingEvents::MouseButton::left;
    bool operator==(const Up&) const = default;
  };
  struct Timeline {
    std::optional<double> start;
    // [begin] while a pause lasts, [begin, end] once it ended.
    std::vector<std::vector<double>> pauses;

    Timeline() = default;
    Timeline(std::optional<double> start, std::vector<std::vector<double>> pauses)
        : start(start), pauses(std::move(pauses)) {}
    explicit Timeline(const RecordingTimeline& timeline);

    // Back on the clock; a pause without numbers is dropped, numbers after the second are ignored.
    RecordingTimeline recordingTimeline() const;

    bool operator==(const Timeline&) const = default;
  };

  std::optional<Header> header;
  std::vector<RecordingEvents::CursorSample> moves;
  std::vector<Down> downs;
  std::vector<Up> ups;
  std::vector<RecordingEvents::Key> keys;
  std::vector<double> typed;
  std::vector<double> marks;
  std::vector<RecordingEvents::CursorShape> shapes;
  std::vector<RecordingEvents::CursorChange> shapeChanges;
  std::optional<Timeline> timeline;

  // One compact JSON object without its line feed; none when a number cannot be written.
  std::optional<std::string> encode() const;
  // None when the line is not a whole, well-formed chunk.
  static std::optional<RecordingEventJournalChunk> decode(std::string_view line);

  bool operator==(const RecordingEventJournalChunk&) const = default;
};

// A clock time in seconds as the journal stores it, back as a clock time (nanoseconds, rounded).
MediaTime clockTimeFromSeconds(double seconds);

}  // namespace pictavo
