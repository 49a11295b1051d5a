#include "capture/engine/recording/events/recording_event_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pictavo {
namespace events_log_test {

using Events = RecordingEvents;
using Button = Events::MouseButton;
using Chunk = RecordingEventJournalChunk;

// The recorded area: 640 × 480 points whose top-left corner lies at (100, 530) on the y-up screen.
const QRectF kArea(100, 50, 640, 480);

// A global screen point for a position relative to the area's top-left corner, y down.
QPointF onScreen(double x, double y) { return {kArea.x() + x, kArea.y() + kArea.height() - y}; }

// Clock times in seconds; the movie starts at clock 100 s.
MediaTime clock(double seconds) { return clockTimeFromSeconds(seconds); }

RecordingInputEvent move(double x, double y) { return {RecordingInputEvent::Move{onScreen(x, y)}}; }
RecordingInputEvent down(Button button, double x = 0, double y = 0, int count = 1) {
  return {RecordingInputEvent::Down{button, onScreen(x, y), count}};
}
RecordingInputEvent up(Button button) { return {RecordingInputEvent::Up{button}}; }

RecordingCursorShape cursorImage(std::int64_t fingerprint, std::optional<Events::CursorKind> kind = std::nullopt) {
  return {kind, QSizeF(16, 24), QPointF(3, 2), QByteArray("png-") + QByteArray::number(fingerprint), fingerprint};
}
RecordingInputEvent shape(std::optional<RecordingCursorShape> image) { return {RecordingInputEvent::Shape{image}}; }

RecordingTimeline startedAt100() {
  RecordingTimeline timeline;
  timeline.start = clock(100);
  return timeline;
}

// Started at 100 s, paused from 110 s to 112 s.
RecordingTimeline withPause() {
  RecordingTimeline timeline = startedAt100();
  timeline.beginPause(clock(110));
  timeline.endPause(clock(112));
  return timeline;
}

Events build(const RecordingEventLog& log, const RecordingTimeline& timeline, double duration = 60) {
  return log.makeEvents(timeline, 30, Events::Source{}, Events::InVideo{}, std::nullopt, duration);
}

TEST(RecordingEventLogTest, PositionsAreRelativeToTheAreasTopLeftAndFollowAMovedArea) {
  RecordingEventLog log(kArea);
  log.record(move(10, 20), clock(101));
  log.record(down(Button::left, -5, 500), clock(102));  // outside the area: not clamped
  log.setArea(kArea.translated(50, -30));
  log.record(move(10, 20), clock(103));
  const Chunk chunk = log.takeChunk();
  EXPECT_EQ(chunk.moves, (std::vector<Events::CursorSample>{{101, 10, 20}, {103, -40, -10}}));
  EXPECT_EQ(chunk.downs, (std::vector<Chunk::Down>{{102, -5, 500, Button::left, 1}}));
}

TEST(RecordingEventLogTest, PointerMovesBelowAQuarterPointOnBothAxesAreNotStored) {
  struct Row {
    double dx, dy;
    bool stored;
  };
  for (const Row& row : {Row{0.2, 0.2, false}, Row{0.24, -0.24, false}, Row{0.25, 0, true}, Row{0, 0.25, true},
                         Row{-0.3, 0.1, true}}) {
    SCOPED_TRACE(testing::Message() << row.dx << ", " << row.dy);
    RecordingEventLog log(kArea);
    log.record(move(10, 10), clock(101));
    log.record(move(10 + row.dx, 10 + row.dy), clock(102));
    EXPECT_EQ(log.takeChunk().moves.size(), row.stored ? 2u : 1u);
  }
}

TEST(RecordingEventLogTest, ChunksHandOverEachElementOnceWithClockSeconds) {
  RecordingEventLog log(kArea);
  log.record(move(1.25, 2.75), clock(100.5));
  log.record(shape(cursorImage(77, Events::CursorKind::arrow)), clock(100.5));
  log.addKey(QStringLiteral("⌘S"), clock(101));
  const Chunk first = log.takeChunk();
  EXPECT_EQ(first.moves, (std::vector<Events::CursorSample>{{100.5, 1.25, 2.75}}));
  EXPECT_EQ(first.keys, (std::vector<Events::Key>{{101, QStringLiteral("⌘S")}}));
  // A new image goes out in the same chunk as the first change that uses it.
  EXPECT_EQ(first.shapes, (std::vector<Events::CursorShape>{{0, Events::CursorKind::arrow, {16, 24}, {3, 2},
                                                            QString::fromLatin1(QByteArray("png-77").toBase64())}}));
  EXPECT_EQ(first.shapeChanges, (std::vector<Events::CursorChange>{{100.5, 0}}));
  EXPECT_FALSE(first.header || first.timeline);

  EXPECT_EQ(log.takeChunk(), Chunk{});

  log.record(up(Button::right), clock(102));
  log.addTyped(clock(102.5));
  log.addMark(clock(103));
  log.record(shape(cursorImage(88)), clock(104));
  log.record(shape(cursorImage(77)), clock(105));
  const Chunk second = log.takeChunk();
  EXPECT_TRUE(second.moves.empty() && second.keys.empty());
  EXPECT_EQ(second.ups, (std::vector<Chunk::Up>{{102, Button::right}}));
  EXPECT_EQ(second.typed, std::vector<double>{102.5});
  EXPECT_EQ(second.marks, std::vector<double>{103});
  // Identifiers count on across chunks; an image seen before is not sent again.
  ASSERT_EQ(second.shapes.size(), 1u);
  EXPECT_EQ(second.shapes[0].id, 1);
  EXPECT_EQ(second.shapeChanges, (std::vector<Events::CursorChange>{{104, 1}, {105, 0}}));
}

TEST(RecordingEventLogTest, RepeatedCursorImagesAreStoredAndReportedOnce) {
  RecordingEventLog log(kArea);
  for (const auto& [image, t] : std::vector<std::pair<std::optional<RecordingCursorShape>, double>>{
           {cursorImage(1), 101}, {cursorImage(1), 102}, {std::nullopt, 103}, {std::nullopt, 104},
           {cursorImage(2), 105}, {cursorImage(1), 106}})
    log.record(shape(image), clock(t));
  const Chunk chunk = log.takeChunk();
  EXPECT_EQ(chunk.shapes.size(), 2u);
  EXPECT_EQ(chunk.shapeChanges,
            (std::vector<Events::CursorChange>{{101, 0}, {103, std::nullopt}, {105, 1}, {106, 0}}));
}

TEST(RecordingEventLogTest, PressesTakeTheFirstLaterReleaseOfTheirButton) {
  struct Step {
    RecordingInputEvent event;
    double t;
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::optional<double>> ends;
    double duration = 60;
  };
  const Row rows[] = {
      {"no release", {{down(Button::left), 101}}, {std::nullopt}},
      {"release of another button", {{down(Button::left), 101}, {up(Button::right), 102}}, {std::nullopt}},
      {"release before the press", {{up(Button::left), 100.5}, {down(Button::left), 101}}, {std::nullopt}},
      {"two presses, two releases",
       {{down(Button::left), 101}, {down(Button::left), 101.5}, {up(Button::left), 102}, {up(Button::left), 103}},
       {2.0, 3.0}},
      {"two presses, one release",
       {{down(Button::left), 101}, {down(Button::left), 101.5}, {up(Button::left), 102}},
       {2.0, std::nullopt}},
      {"release after the movie's end", {{down(Button::left), 104}, {up(Button::left), 107}}, {5.0}, 5.0004},
      // The press inside the pause keeps its release, so the later press ends at the release after it.
      {"press during a pause",
       {{down(Button::left), 111}, {down(Button::left), 112.2}, {up(Button::left), 112.5}, {up(Button::left), 113}},
       {11.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RecordingEventLog log(kArea);
    for (const Step& step : row.steps) log.record(step.event, clock(step.t));
    const Events events = build(log, withPause(), row.duration);
    std::vector<std::optional<double>> ends;
    for (const auto& click : events.clicks) ends.push_back(click.end);
    EXPECT_EQ(ends, row.ends);
  }
}

TEST(RecordingEventLogTest, ClicksCarryRoundedPlacesTimesAndCounts) {
  RecordingEventLog log(kArea);
  log.record(down(Button::left, 10.04, 20.06, 1), clock(101.0004));
  log.record(up(Button::left), clock(101.1));
  log.record(down(Button::left, 10.04, 20.06, 2), clock(101.2));
  log.record(up(Button::left), clock(101.3));
  log.record(down(Button::other, 0, 0, 0), clock(112.5));  // after the pause: movie 10.5
  log.record(down(Button::right, 0, 0, 1), clock(150));      // after the movie's end
  const Events events = build(log, withPause(), 30);
  EXPECT_EQ(events.clicks, (std::vector<Events::Click>{{1.0, 10.0, 20.1, Button::left, 1.1, 1},
                                                       {1.2, 10.0, 20.1, Button::left, 1.3, 2},
                                                       {10.5, 0, 0, Button::other, std::nullopt, 1}}));
}

TEST(RecordingEventLogTest, CursorSamplesKeepTheLatestPositionPerMillisecond) {
  RecordingEventLog log(kArea);
  log.record(move(1, 1), clock(99));       // before the start: lands on 0
  log.record(move(2, 2), clock(99.5));     // ... and replaces the one before
  log.record(move(3, 3), clock(101.0001));
  log.record(move(4, 4), clock(101.0004));  // same millisecond: the later position wins
  log.record(move(5, 5), clock(110.5));     // during the pause: all land on its start
  log.record(move(6.04, 6.06), clock(111.5));
  log.record(move(7, 7), clock(112.25));
  log.record(move(8, 8), clock(200));  // after the end
  const Events events = build(log, withPause(), 20);
  EXPECT_EQ(events.cursor, (std::vector<Events::CursorSample>{{0, 2, 2}, {1, 4, 4}, {10, 6, 6.1}, {10.25, 7, 7}}));
}

TEST(RecordingEventLogTest, NothingIsPlacedWithoutAStartedTimeline) {
  RecordingEventLog log(kArea);
  log.record(move(1, 1), clock(101));
  log.record(down(Button::left), clock(101));
  log.record(shape(cursorImage(5)), clock(101));
  log.addKey(QStringLiteral("A"), clock(101));
  log.addTyped(clock(101));
  log.addMark(clock(101));
  const Events events = build(log, RecordingTimeline{});
  EXPECT_EQ(events, Events(60, 30, Events::Source{}, Events::InVideo{}, std::nullopt));
}

TEST(RecordingEventLogTest, KeysTypingAndMarkersCountOnlyWhileRecording) {
  RecordingEventLog log(kArea);
  for (double t : {112.999, 112.0, 111.5 /* paused */, 100.0, 101.0, 170.0 /* after the end */})
    log.addTyped(clock(t));
  for (double t : {105.0, 101.0004, 101.0001, 111.0 /* paused */, 99.0 /* before the start */})
    log.addMark(clock(t));
  log.addKey(QStringLiteral("A"), clock(109.5));
  log.addKey(QStringLiteral("B"), clock(111));
  log.addKey(QStringLiteral("C"), clock(113));
  const Events events = build(log, withPause(), 50);
  // Presses exactly 1 s apart start a new run; 10.999 s after 10.0 s does not.
  EXPECT_EQ(events.typing, (std::vector<Events::Typing>{{0, 0, 1}, {1, 1, 1}, {10, 10.999, 2}}));
  EXPECT_EQ(events.markers, (std::vector<Events::Marker>{{1}, {5}}));
  EXPECT_EQ(events.keys, (std::vector<Events::Key>{{9.5, QStringLiteral("A")}, {11, QStringLiteral("C")}}));
}

TEST(RecordingEventLogTest, TypingRunsBreakAtOneSecond) {
  RecordingEventLog log(kArea);
  for (double t : {110.0, 110.999, 112.0}) log.addTyped(clock(t));
  const Events events = build(log, startedAt100());
  EXPECT_EQ(events.typing, (std::vector<Events::Typing>{{10, 10.999, 2}, {12, 12, 1}}));
}

TEST(RecordingEventLogTest, CursorChangesWithinAMillisecondKeepTheLaterOne) {
  RecordingEventLog log(kArea);
  log.record(shape(cursorImage(10, Events::CursorKind::arrow)), clock(101));
  log.record(shape(cursorImage(20)), clock(102.0001));
  log.record(shape(cursorImage(30, Events::CursorKind::iBeam)), clock(102.0003));
  log.record(shape(cursorImage(40)), clock(103.0001));
  // Back to image 30 in the same millisecond: the change to image 40 goes, and the one to image 30 repeats the
  // change before it, so it goes too.
  log.record(shape(cursorImage(30)), clock(103.0003));
  log.record(shape(std::nullopt), clock(104));
  log.record(shape(cursorImage(10)), clock(105));
  const Events events = build(log, startedAt100());
  EXPECT_EQ(events.cursorChanges, (std::vector<Events::CursorChange>{{1, 0}, {2, 2}, {4, std::nullopt}, {5, 0}}));
  // Images 20 and 40 are referred to by no change that stayed: their identifiers are gaps.
  ASSERT_EQ(events.cursorShapes.size(), 2u);
  EXPECT_EQ(events.cursorShapes[0], (Events::CursorShape{0, Events::CursorKind::arrow, {16, 24}, {3, 2},
                                                         QString::fromLatin1(QByteArray("png-10").toBase64())}));
  EXPECT_EQ(events.cursorShapes[1].id, 2);
  EXPECT_EQ(events.cursorShapes[1].kind, Events::CursorKind::iBeam);
}

TEST(RecordingEventLogTest, DocumentCarriesWhatItWasGivenAndRoundsTheDuration) {
  RecordingEventLog log(kArea);
  const Events::Source source{.kind = Events::SourceKind::window, .frame = {1, 2, 3, 4}, .scale = 2,
                              .videoSize = {6, 8}, .displayID = 7, .windowID = 9u};
  const Events events =
      log.makeEvents(startedAt100(), 24, source, {.clicks = true}, Events::InVideo{.keys = true}, 12.34567);
  EXPECT_EQ(events, Events(12.346, 24, source, {.clicks = true}, Events::InVideo{.keys = true}));
}

TEST(RecordingEventLogTest, LogRebuiltFromItsChunksBuildsTheSameDocument) {
  RecordingEventLog live(kArea);
  std::vector<Chunk> chunks;
  live.record(shape(cursorImage(40, Events::CursorKind::crosshair)), clock(100.2));
  live.record(move(1.23, 4.56), clock(100.5));
  live.record(down(Button::left, 1.23, 4.56, 1), clock(101));
  chunks.push_back(live.takeChunk());
  live.record(up(Button::left), clock(101.2));
  live.addKey(QStringLiteral("⌘Z"), clock(102));
  live.addTyped(clock(102.1));
  live.addMark(clock(113));
  live.record(shape(cursorImage(50)), clock(113.5));
  live.record(move(7.77, 8.88), clock(114));
  chunks.push_back(live.takeChunk());
  live.record(shape(cursorImage(40)), clock(115));
  live.record(down(Button::right, 3, 3, 1), clock(116));
  chunks.push_back(live.takeChunk());

  std::vector<Chunk> replayed;
  for (const Chunk& chunk : chunks) replayed.push_back(*Chunk::decode(*chunk.encode()));
  const RecordingEventLog rebuilt(replayed);
  const Events expected = build(live, withPause(), 30);
  EXPECT_EQ(build(rebuilt, withPause(), 30), expected);
  EXPECT_EQ(expected.cursorShapes.size(), 2u);
  EXPECT_EQ(expected.cursorChanges.size(), 3u);
}

TEST(RecordingEventLogTest, RebuildAcceptsShapesOnlyInSequence) {
  Chunk first;
  first.shapes = {{0, std::nullopt, {8, 8}, {0, 0}, QStringLiteral("AAEC")},
                  {2, std::nullopt, {8, 8}, {0, 0}, QStringLiteral("AAEC")}};  // skips 1
  first.shapeChanges = {{101, 0}, {102, 2}};
  Chunk second;
  second.shapes = {{0, std::nullopt, {9, 9}, {0, 0}, QStringLiteral("AAEC")},  // duplicate
                   {1, Events::CursorKind::iBeam, {8, 8}, {1, 1}, QStringLiteral("not base64!")}};
  second.shapeChanges = {{103, 1}, {104, 2}, {105, -1}};
  const RecordingEventLog log(std::vector<Chunk>{first, second});
  const Events events = build(log, startedAt100());
  EXPECT_EQ(events.cursorChanges, (std::vector<Events::CursorChange>{{1, 0}, {2, std::nullopt}, {3, 1},
                                                                     {4, std::nullopt}}));
  ASSERT_EQ(events.cursorShapes.size(), 2u);
  EXPECT_EQ(events.cursorShapes[0].size, (Events::Size{8, 8}));
  EXPECT_EQ(events.cursorShapes[0].image, QStringLiteral("AAEC"));
  // An image that does not decode stays, empty.
  EXPECT_EQ(events.cursorShapes[1].kind, Events::CursorKind::iBeam);
  EXPECT_EQ(events.cursorShapes[1].image, QString());
}

TEST(RecordingEventLogTest, ElementsFromSeveralThreadsReachTheChunksExactlyOnce) {
  RecordingEventLog log(kArea);
  constexpr int perThread = 2000;
  std::atomic<bool> done{false};
  std::vector<Chunk> chunks;
  std::thread journal([&] {
    while (!done.load()) {
      Chunk chunk = log.takeChunk();
      if (chunk != Chunk{}) chunks.push_back(std::move(chunk));
    }
  });
  std::vector<std::thread> feeders;
  feeders.emplace_back([&] {
    for (int i = 0; i < perThread; ++i) log.record(move(i, i), clock(100 + i * 0.001));
  });
  feeders.emplace_back([&] {
    for (int i = 0; i < perThread; ++i) log.record(down(Button::left), clock(100 + i * 0.001));
  });
  feeders.emplace_back([&] {
    for (int i = 0; i < perThread; ++i) log.addMark(clock(100 + i * 0.001));
  });
  for (auto& feeder : feeders) feeder.join();
  done = true;
  journal.join();
  chunks.push_back(log.takeChunk());

  std::size_t moves = 0, downs = 0, marks = 0;
  std::vector<double> moveTimes;
  for (const Chunk& chunk : chunks) {
    moves += chunk.moves.size();
    downs += chunk.downs.size();
    marks += chunk.marks.size();
    for (const auto& m : chunk.moves) moveTimes.push_back(m.t);
  }
  EXPECT_EQ(moves, std::size_t{perThread});
  EXPECT_EQ(downs, std::size_t{perThread});
  EXPECT_EQ(marks, std::size_t{perThread});
  EXPECT_TRUE(std::ranges::is_sorted(moveTimes)) << "each list keeps its arrival order";
}

}  // namespace events_log_test
}  // namespace pictavo
