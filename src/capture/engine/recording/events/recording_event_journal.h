#pragma once

#include "capture/engine/recording/events/recording_event_journal_chunk.h"
#include "capture/engine/recording/events/recording_events.h"
#include "platform/dispatch/dispatch_queue.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace pictavo {

// Keeps a recording's input events safe against a crash: "events.partial" beside the movie, one JSON chunk
// per line, only ever appended. Lines are written on the journal's own queue, so appending never blocks the
// recorder; a line cut off by a crash is skipped when the journal is replayed.
class RecordingEventJournal {
 public:
  using Chunk = RecordingEventJournalChunk;

  static constexpr const char* fileName = "events.partial";
  static constexpr const char* queueLabel = "Orbeni.RecordingEventJournal";

  // Empties or creates "events.partial" in `folder` and writes the header line. None when the file cannot be
  // created or opened; the recording then goes on without a journal.
  static std::shared_ptr<RecordingEventJournal> create(const std::filesystem::path& folder,
                                                       const Chunk::Header& header);

  // Closes the file once the queued lines are written; the file stays.
  ~RecordingEventJournal();
  RecordingEventJournal(const RecordingEventJournal&) = delete;
  RecordingEventJournal& operator=(const RecordingEventJournal&) = delete;

  const std::filesystem::path& url() const { return url_; }

  // Returns at once; the line is written later, in call order. A chunk that cannot be encoded or written is
  // lost; later ones are still written.
  void append(Chunk chunk);
  // Waits for every earlier append, then closes the file and deletes it when asked, so a caller that hands the
  // folder on afterwards never races the deletion. Later appends do nothing.
  void close(bool removingFile);

  // The document rebuilt from a surviving journal: none when the file cannot be read, holds no chunk, starts
  // without a header or never saw the recording start. Lines that do not decode are skipped.
  static std::optional<RecordingEvents> replay(const std::filesystem::path& url, double duration);

 private:
  RecordingEventJournal(std::filesystem::path url, int fd);
  void write(const Chunk& chunk);

  std::filesystem::path url_;
  int handle_ = -1;  // touched only on queue_ once created
  DispatchQueue queue_{QString::fromLatin1(queueLabel)};  // last: drained before the rest goes away
};

}  // namespace pictavo
