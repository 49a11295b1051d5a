#include "capture/engine/recording/events/recording_event_journal.h"

#include "capture/engine/recording/events/recording_event_log.h"
#include "platform/files/file_ops.h"
#include "platform/testing/source_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace pictavo {
namespace events_journal_test {

namespace fs = std::filesystem;
using Events = RecordingEvents;
using Journal = RecordingEventJournal;
using Chunk = RecordingEventJournalChunk;

fs::path journalFixture(const char* name) { return testsupport::sourceFolder(__FILE__) / "testdata" / name; }

// Asked when used: the test main gives each test its own temporary folder only once the test starts.
fs::path recordingsInProgress() { return fs::temp_directory_path() / "Recordings-in-progress"; }

fs::path recordingFolder() {
  const fs::path folder = recordingsInProgress() / "journal";
  fs::create_directories(folder);
  return folder;
}

// The recording folder a test writes its journal in goes with it, and the folder of recordings in progress
// when it made that too.
class RecordingEventJournalTest : public ::testing::Test {
 protected:
  void TearDown() override {
    fs::remove_all(recordingsInProgress() / "journal");
    if (!hadRecordingsInProgress_) fs::remove_all(recordingsInProgress());
  }

 private:
  bool hadRecordingsInProgress_ = fs::exists(recordingsInProgress());
};

fs::path writeJournal(std::string_view text) {
  const fs::path path = recordingFolder() / Journal::fileName;
  EXPECT_TRUE(FileOps::writeAtomically(path, text).has_value());
  return path;
}

std::vector<std::string> linesOf(const fs::path& path) {
  const std::string text = FileOps::readFile(path).value_or("");
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
    lines.push_back(text.substr(begin, end - begin));
  EXPECT_EQ(begin, text.size()) << "every line ends with a line feed";
  return lines;
}

Chunk::Header windowHeader() {
  Chunk::Header header;
  header.framesPerSecond = 60;
  header.source = {.kind = Events::SourceKind::window, .frame = {0, 0, 800, 600}, .scale = 1,
                   .videoSize = {800, 600}, .displayID = 2, .windowID = 4242u, .app = QStringLiteral("Files")};
  header.inVideo = {.cursor = true};
  return header;
}

const std::string kHeaderLine = *[] {
  Chunk chunk;
  chunk.header = windowHeader();
  return chunk;
}().encode();

TEST_F(RecordingEventJournalTest, LineCutOffByACrashIsSkipped) {
  const auto events = Journal::replay(journalFixture("journal_cut_off.partial"), 10);
  ASSERT_TRUE(events.has_value());
  Events::Source source{.kind = Events::SourceKind::area, .frame = {100, 50, 640, 480}, .scale = 2,
                        .videoSize = {1280, 960}, .displayID = 1};
  Events expected(10, 30, source, {}, Events::InVideo{true, true, true, false});
  expected.cursor = {{0.5, 10, 20}, {1, 11, 21.1}, {2, 30, 40}};
  expected.clicks = {{1.2, 11, 21, Events::MouseButton::left, 1.3, 1}};
  expected.keys = {{1.5, QStringLiteral("⌘C")}};
  expected.typing = {{1.6, 1.6, 1}};
  expected.markers = {{1.7}, {2.5}};
  expected.cursorShapes = {{0, Events::CursorKind::arrow, {17, 23}, {4, 4}, QStringLiteral("iVBORw0KGgo=")}};
  expected.cursorChanges = {{0.5, 0}};
  expected.clickColor = QStringLiteral("#FFCB30");
  EXPECT_EQ(*events, expected);
}

TEST_F(RecordingEventJournalTest, DamagedMiddleLineIsSkippedAndTheLastTimelineCounts) {
  // The damaged line's events and its different start are ignored; the last intact timeline ends with a pause
  // that never closed, so the last move lands on that pause's start.
  const auto events = Journal::replay(journalFixture("journal_damaged_middle.partial"), 20);
  ASSERT_TRUE(events.has_value());
  Events expected(20, 60, windowHeader().source, {.cursor = true}, std::nullopt);
  expected.cursor = {{1, 1, 1}, {4, 5, 5}, {5, 8, 8}};
  EXPECT_EQ(*events, expected);
}

TEST_F(RecordingEventJournalTest, ReplayGivesNothingWithoutHeaderOrStartedTimeline) {
  const std::string timelineLine = R"({"moves":[[5001,1,1]],"timeline":{"start":5000,"pauses":[]}})";
  struct Row {
    const char* what;
    std::string text;
  };
  const Row rows[] = {
      {"only the header line", kHeaderLine + "\n"},
      {"header on the second line", timelineLine + "\n" + kHeaderLine + "\n" + timelineLine + "\n"},
      {"timeline never started", kHeaderLine + "\n" + R"({"timeline":{"pauses":[]}})" + "\n"},
      {"no decodable line", "garbage\n{\"moves\":\n"},
      {"empty file", ""},
      {"only line feeds", "\n\n\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(Journal::replay(writeJournal(row.text), 10).has_value());
  }
  EXPECT_FALSE(Journal::replay(recordingFolder() / "missing.partial", 10).has_value());
  EXPECT_TRUE(Journal::replay(writeJournal(kHeaderLine + "\n\n" + timelineLine), 10).has_value());
}

TEST_F(RecordingEventJournalTest, JournalOfALiveLogReplaysToTheLogsOwnDocument) {
  const fs::path folder = recordingFolder();
  Chunk::Header header = windowHeader();
  header.shows = Events::InVideo{true, true, true, true};
  header.clickColor = QStringLiteral("#30D158");
  auto journal = Journal::create(folder, header);
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->url(), folder / "events.partial");

  RecordingTimeline timeline;
  RecordingEventLog log(QRectF(0, 0, 800, 600));
  const auto at = [](double seconds) { return clockTimeFromSeconds(seconds); };
  const auto appendTail = [&] {
    Chunk chunk = log.takeChunk();
    chunk.timeline = Chunk::Timeline(timeline);
    journal->append(std::move(chunk));
  };
  log.record({RecordingInputEvent::Move{{10, 590}}}, at(999.9));
  timeline.start = at(1000);
  log.record({RecordingInputEvent::Shape{RecordingCursorShape{Events::CursorKind::arrow, {16, 16}, {1, 1},
                                                               QByteArray("\x89PNG"), 99}}},
             at(1000.1));
  log.record({RecordingInputEvent::Down{Events::MouseButton::left, {20, 580}, 1}}, at(1000.5));
  appendTail();
  log.record({RecordingInputEvent::Up{Events::MouseButton::left}}, at(1000.7));
  timeline.beginPause(at(1001));
  log.record({RecordingInputEvent::Move{{30, 570}}}, at(1001.5));
  appendTail();
  timeline.endPause(at(1002));
  log.addKey(QStringLiteral("⇧A"), at(1002.5));
  log.addTyped(at(1002.6));
  log.addMark(at(1002.7));
  appendTail();
  journal->close(false);
  journal.reset();

  EXPECT_EQ(linesOf(folder / Journal::fileName).size(), 4u);
  Events expected = log.makeEvents(timeline, 60, header.source, header.inVideo, header.shows, 3);
  expected.clickColor = header.clickColor;
  EXPECT_EQ(Journal::replay(folder / Journal::fileName, 3), expected);
  EXPECT_EQ(expected.clicks.size(), 1u);
  EXPECT_EQ(expected.markers.size(), 1u);
}

TEST_F(RecordingEventJournalTest, CloseComesAfterEarlierAppendsAndStopsLaterOnes) {
  const fs::path folder = recordingFolder();
  auto journal = Journal::create(folder, windowHeader());
  ASSERT_TRUE(journal);
  Chunk chunk;
  chunk.marks = {1000};
  for (int i = 0; i < 50; ++i) journal->append(chunk);
  journal->close(false);
  journal->append(chunk);
  journal.reset();
  const auto lines = linesOf(folder / Journal::fileName);
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines.front(), kHeaderLine);
  EXPECT_EQ(Chunk::decode(lines.back()), chunk);

  journal = Journal::create(folder, windowHeader());
  ASSERT_TRUE(journal);
  for (int i = 0; i < 50; ++i) journal->append(chunk);
  journal->close(true);
  journal.reset();
  EXPECT_FALSE(fs::exists(folder / Journal::fileName));
}

TEST_F(RecordingEventJournalTest, ChunkThatCannotBeEncodedIsLostAlone) {
  const fs::path folder = recordingFolder();
  auto journal = Journal::create(folder, windowHeader());
  ASSERT_TRUE(journal);
  Chunk bad;
  bad.typed = {std::nan("")};
  Chunk good;
  good.typed = {1000.5};
  journal->append(bad);
  journal->append(good);
  journal.reset();
  const auto lines = linesOf(folder / Journal::fileName);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Chunk::decode(lines[1]), good);
}

TEST_F(RecordingEventJournalTest, NewJournalReplacesAnOldFileAndNeverFollowsALink) {
  const fs::path folder = recordingFolder();
  writeJournal("left over from an earlier recording\n");
  ASSERT_TRUE(Journal::create(folder, windowHeader()));
  EXPECT_EQ(linesOf(folder / Journal::fileName), std::vector<std::string>{kHeaderLine});

  const fs::path elsewhere = recordingFolder() / "someone-elses-file";
  ASSERT_TRUE(FileOps::writeAtomically(elsewhere, std::string_view("keep me")));
  fs::remove(folder / Journal::fileName);
  fs::create_symlink(elsewhere, folder / Journal::fileName);
  ASSERT_TRUE(Journal::create(folder, windowHeader()));
  EXPECT_EQ(FileOps::readFile(elsewhere), "keep me");
  EXPECT_FALSE(fs::is_symlink(folder / Journal::fileName));
  EXPECT_EQ(linesOf(folder / Journal::fileName), std::vector<std::string>{kHeaderLine});
}

TEST_F(RecordingEventJournalTest, FolderThatCannotHoldTheFileGivesNoJournal) {
  EXPECT_FALSE(Journal::create(recordingFolder() / "not-there", windowHeader()));
  const fs::path folder = recordingFolder();
  fs::create_directory(folder / Journal::fileName);  // a folder stands where the file belongs
  EXPECT_FALSE(Journal::create(folder, windowHeader()));
}

}  // namespace events_journal_test
}  // namespace pictavo
