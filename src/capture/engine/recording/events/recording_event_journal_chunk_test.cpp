#include "capture/engine/recording/events/recording_event_journal_chunk.h"

#include "platform/testing/hostile_json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace events_chunk_test {

using Chunk = RecordingEventJournalChunk;
using Events = RecordingEvents;

Chunk::Header sampleHeader() {
  Chunk::Header header;
  header.framesPerSecond = 30;
  header.source = {.kind = Events::SourceKind::display, .frame = {0, 0, 1920, 1080}, .scale = 1,
                   .videoSize = {1920, 1080}, .displayID = 69};
  header.inVideo = {.cursor = true};
  header.shows = Events::InVideo{true, true, false, false};
  header.clickColor = QStringLiteral("#FF9F0A");
  return header;
}

Chunk fullChunk() {
  Chunk chunk;
  chunk.header = sampleHeader();
  chunk.moves = {{5000.125, 10.3, -4.75}};
  chunk.downs = {{5000.5, 11, 12, Events::MouseButton::right, 2}};
  chunk.ups = {{5000.6, Events::MouseButton::right}};
  chunk.keys = {{5001, QStringLiteral("⌥⇧K \"quoted\"\n")}};
  chunk.typed = {5001.1, 5001.2};
  chunk.marks = {5002};
  chunk.shapes = {{0, Events::CursorKind::pointingHand, {16, 24}, {6, 0}, QStringLiteral("iVBORw0KGgo=")}};
  chunk.shapeChanges = {{5000.1, 0}, {5000.9, std::nullopt}};
  chunk.timeline = Chunk::Timeline(4999.5, {{5000.7, 5000.8}, {5003}});
  return chunk;
}

TEST(RecordingEventJournalChunkTest, EncodesAsOneLineInFieldOrderAndDecodesBack) {
  const Chunk chunk = fullChunk();
  const auto line = chunk.encode();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->find('\n'), std::string::npos);
  std::size_t previous = 0;
  for (const char* key : {"\"header\"", "\"moves\"", "\"downs\"", "\"ups\"", "\"keys\"", "\"typed\"", "\"marks\"",
                          "\"shapes\"", "\"shapeChanges\"", "\"timeline\""}) {
    // Keys of the header's members share names with the lists, so each is looked for after the one before.
    const std::size_t at = line->find(std::string(key) + ":[", previous);
    const std::size_t object = line->find(std::string(key) + ":{", previous);
    ASSERT_TRUE(at != std::string::npos || object != std::string::npos) << key;
    previous = std::min(at, object);
  }
  EXPECT_EQ(Chunk::decode(*line), chunk);
}

TEST(RecordingEventJournalChunkTest, EmptyListsAreWrittenAndAbsentOptionalsLeftOut) {
  EXPECT_EQ(Chunk{}.encode(),
            R"({"moves":[],"downs":[],"ups":[],"keys":[],"typed":[],"marks":[],"shapes":[],"shapeChanges":[]})");
}

TEST(RecordingEventJournalChunkTest, ReaderTreatsEveryKeyAsOptional) {
  const auto bare = Chunk::decode(R"({"timeline":{"pauses":[]}})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->moves.empty() && bare->shapeChanges.empty() && !bare->header);
  EXPECT_EQ(bare->timeline, Chunk::Timeline(std::nullopt, {}));

  Chunk headerOnly;
  headerOnly.header = sampleHeader();
  EXPECT_EQ(Chunk::decode(*headerOnly.encode()), headerOnly);

  // Any key order, unknown keys and nulls.
  const auto shuffled =
      Chunk::decode(R"({"marks":[1.5],"extra":{},"header":null,"moves":null,"typed":[2],"timeline":null})");
  ASSERT_TRUE(shuffled.has_value());
  EXPECT_EQ(shuffled->marks, std::vector<double>{1.5});
  EXPECT_EQ(shuffled->typed, std::vector<double>{2});
  EXPECT_FALSE(shuffled->header || shuffled->timeline);
}

TEST(RecordingEventJournalChunkTest, AnyMalformedPartMakesTheLineUndecodable) {
  const std::string good = *fullChunk().encode();
  ASSERT_TRUE(Chunk::decode(good).has_value());
  struct Row {
    const char* what;
    std::string line;
  };
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string line = good;
    const auto at = line.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? line : line.replace(at, from.size(), to);
  };
  const Row rows[] = {
      {"header without frame rate", replaced("\"framesPerSecond\":30,", "")},
      {"header shows incomplete", replaced("\"shows\":{\"cursor\":true,", "\"shows\":{")},
      {"down with unknown button", replaced("\"button\":\"right\",\"count\"", "\"button\":\"middle\",\"count\"")},
      {"down without count", replaced(",\"count\":2", "")},
      {"up without time", replaced("{\"t\":5000.6,", "{")},
      {"typed holds text", replaced("\"typed\":[", "\"typed\":[\"x\",")},
      {"pause holds text", replaced("[5003.0]", "[\"5003\"]")},
      {"timeline without pauses", replaced(",\"pauses\":[[5000.7,5000.8],[5003.0]]", "")},
      {"cut off", good.substr(0, good.size() / 2)},
      {"not an object", "[1,2,3]"},
      {"empty", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(Chunk::decode(row.line).has_value()) << row.line;
  }
}

// Unknown members are ignored, but not past the record's limits: a hostile journal costs no stack and no
// memory beyond them.
TEST(RecordingEventJournalChunkTest, LinesPastTheLimitsAreUndecodable) {
  using namespace testsupport;
  const std::string good = *fullChunk().encode();
  const struct {
    const char* what;
    std::string line;
    bool decodes;
  } rows[] = {
      {"good", good, true},
      {"a shallow unknown member", withMember(good, "extra", nestedJson(3)), true},
      {"nested 100,000 deep", withMember(good, "extra", nestedJson(100'000)), false},
      {"nested past the depth", withMember(good, "extra", nestedJson(16)), false},
  };
  for (const auto& row : rows) EXPECT_EQ(Chunk::decode(row.line).has_value(), row.decodes) << row.what;
}

TEST(RecordingEventJournalChunkTest, NumberJsonCannotHoldFailsTheEncoding) {
  Chunk chunk;
  chunk.typed = {std::nan("")};
  EXPECT_FALSE(chunk.encode().has_value());
  chunk.typed.clear();
  chunk.timeline = Chunk::Timeline(INFINITY, {});
  EXPECT_FALSE(chunk.encode().has_value());
}

TEST(RecordingEventJournalChunkTest, TimelineWritesOpenPausesAsOneNumber) {
  RecordingTimeline recorder;
  recorder.start = MediaTime::milliseconds(1'000'500);
  recorder.beginPause(MediaTime::milliseconds(1'002'000));
  recorder.endPause(MediaTime::milliseconds(1'003'250));
  recorder.beginPause(MediaTime::milliseconds(1'004'000));
  const Chunk::Timeline timeline(recorder);
  EXPECT_EQ(timeline, Chunk::Timeline(1000.5, {{1002, 1003.25}, {1004}}));
  EXPECT_EQ(timeline.recordingTimeline(), recorder);

  EXPECT_EQ(Chunk::Timeline(RecordingTimeline{}), Chunk::Timeline(std::nullopt, {}));
}

TEST(RecordingEventJournalChunkTest, TimelineReadBackSkipsEmptyPausesAndExtraNumbers) {
  const RecordingTimeline timeline = Chunk::Timeline(10.0, {{}, {12, 13, 99}, {14}}).recordingTimeline();
  EXPECT_EQ(timeline.start, MediaTime::seconds(10));
  ASSERT_EQ(timeline.pauses.size(), 2u);
  EXPECT_EQ(timeline.pauses[0], (RecordingTimeline::Pause{MediaTime::seconds(12), MediaTime::seconds(13)}));
  EXPECT_EQ(timeline.pauses[1], (RecordingTimeline::Pause{MediaTime::seconds(14), std::nullopt}));
}

TEST(RecordingEventJournalChunkTest, ClockSecondsComeBackToTheNanosecond) {
  EXPECT_EQ(clockTimeFromSeconds(5001.2), MediaTime::nanoseconds(5'001'200'000'000));
  EXPECT_EQ(clockTimeFromSeconds(123456.000000001), MediaTime::nanoseconds(123'456'000'000'001));
  EXPECT_EQ(clockTimeFromSeconds(-0.5), MediaTime::nanoseconds(-500'000'000));
  // Out of range holds at the edge instead of overflowing.
  EXPECT_GT(clockTimeFromSeconds(1e300), MediaTime::seconds(1e9));
}

}  // namespace events_chunk_test
}  // namespace pictavo
