#include "capture/engine/recording/events/recording_event_journal.h"

#include "capture/engine/recording/events/recording_event_log.h"
#include "platform/files/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace pictavo {

std::shared_ptr<RecordingEventJournal> RecordingEventJournal::create(const std::filesystem::path& folder,
                                                                     const Chunk::Header& header) {
  const std::filesystem::path url = folder / fileName;
  // A journal of an earlier recording in this folder is replaced, never appended to; a link is removed, not
  // followed.
  if (::unlink(url.c_str()) != 0 && errno != ENOENT) return nullptr;
  const int fd = ::open(url.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0600);
  if (fd < 0) return nullptr;
  // The new name must survive a power loss as well as the lines written under it.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  std::shared_ptr<RecordingEventJournal> journal(new RecordingEventJournal(url, fd));
  Chunk first;
  first.header = header;
  journal->append(std::move(first));
  return journal;
}

RecordingEventJournal::RecordingEventJournal(std::filesystem::path url, int fd) : url_(std::move(url)), handle_(fd) {}

RecordingEventJournal::~RecordingEventJournal() {
  queue_.sync([this] {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
  });
}

void RecordingEventJournal::append(Chunk chunk) {
  queue_.async([this, chunk = std::move(chunk)] { write(chunk); });
}

void RecordingEventJournal::write(const Chunk& chunk) {
  if (handle_ < 0) return;
  auto line = chunk.encode();
  if (!line) return;
  line->push_back('\n');
  // One write per line on an unbuffered descriptor: whatever reached the file before a crash is whole lines
  // plus at most one cut-off line, which the replay skips.
  if (!FileOps::writeAll(handle_, std::as_bytes(std::span(line->data(), line->size())), url_)) return;
  // Recovery is promised after a power loss too: each chunk (one every 2 s) reaches the device.
  ::fdatasync(handle_);
}

void RecordingEventJournal::close(bool removingFile) {
  queue_.sync([this, removingFile] {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
    if (removingFile) ::unlink(url_.c_str());
  });
}

std::optional<RecordingEvents> RecordingEventJournal::replay(const std::filesystem::path& url, double duration) {
  std::ifstream file(url, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<Chunk> chunks;
  std::string line;
  while (std::getline(file, line, '\n')) {
    if (line.empty()) continue;
    if (auto chunk = Chunk::decode(line)) chunks.push_back(std::move(*chunk));
  }
  if (file.bad()) return std::nullopt;

  if (chunks.empty() || !chunks.front().header) return std::nullopt;
  const Chunk::Header& header = *chunks.front().header;
  const auto withTimeline = std::find_if(chunks.rbegin(), chunks.rend(), [](const Chunk& c) { return c.timeline; });
  if (withTimeline == chunks.rend() || !withTimeline->timeline->start) return std::nullopt;
  const RecordingTimeline timeline = withTimeline->timeline->recordingTimeline();

  const RecordingEventLog log(chunks);
  RecordingEvents events =
      log.makeEvents(timeline, header.framesPerSecond, header.source, header.inVideo, header.shows, duration);
  events.clickColor = header.clickColor;
  return events;
}

}  // namespace pictavo
