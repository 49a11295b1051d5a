#include "capture/engine/recording/recording_timeline.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

MediaTime sec(double s) { return MediaTime::seconds(s); }

RecordingTimeline closedPause10to12() {
  RecordingTimeline t;
  t.start = sec(0);
  t.beginPause(sec(10));
  t.endPause(sec(12));
  return t;
}

TEST(RecordingTimelineTest, ClosedPauseDropsItsSamplesAndShiftsLaterOnes) {
  const RecordingTimeline t = closedPause10to12();
  struct Row {
    double source;
    bool paused;
    double output;
  };
  for (const Row& row : {Row{9.5, false, 9.5}, Row{10, true, 10}, Row{11, true, 11}, Row{12, false, 10},
                         Row{13, false, 11}}) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(t.isPaused(sec(row.source)), row.paused);
    EXPECT_EQ(t.outputTime(sec(row.source)), sec(row.output));
  }
}

TEST(RecordingTimelineTest, OpenPauseSubtractsNothingYetButStopsElapsed) {
  RecordingTimeline t;
  t.start = sec(0);
  t.beginPause(sec(10));
  EXPECT_EQ(t.outputTime(sec(15)), sec(15));
  EXPECT_DOUBLE_EQ(*t.elapsed(sec(15)), 10.0);
  EXPECT_TRUE(t.isPaused(sec(1000)));
}

TEST(RecordingTimelineTest, ElapsedAcrossSeveralPauses) {
  RecordingTimeline t;
  t.start = sec(1);
  t.beginPause(sec(3));
  t.endPause(sec(5));
  t.beginPause(sec(8));
  t.endPause(sec(9));
  struct Row {
    double at;
    double elapsed;
  };
  for (const Row& row : {Row{0.5, 0}, Row{2, 1}, Row{4, 2}, Row{6, 3}, Row{8.5, 5}, Row{10, 6}}) {
    SCOPED_TRACE(row.at);
    EXPECT_DOUBLE_EQ(*t.elapsed(sec(row.at)), row.elapsed);
  }
  EXPECT_FALSE(RecordingTimeline{}.elapsed(sec(3)).has_value());
}

TEST(RecordingTimelineTest, PauseRequestsThatWouldBreakTheOnePauseRule) {
  RecordingTimeline t;
  t.beginPause(sec(10));
  t.beginPause(sec(11));
  ASSERT_EQ(t.pauses.size(), 1u);
  EXPECT_EQ(t.pauses[0].start, sec(10));

  t.endPause(sec(8));  // before its start: zero length
  EXPECT_EQ(t.pauses[0].end, sec(10));
  EXPECT_EQ(t.outputTime(sec(20)), sec(20));

  t.endPause(sec(30));  // nothing open any more
  EXPECT_EQ(t.pauses[0].end, sec(10));
}

TEST(RecordingTimelineTest, EqualityTellsOpenFromClosedPauses) {
  RecordingTimeline a = closedPause10to12();
  RecordingTimeline b = closedPause10to12();
  EXPECT_EQ(a, b);
  RecordingTimeline open;
  open.start = sec(0);
  open.beginPause(sec(10));
  EXPECT_NE(a, open);
}

}  // namespace
}  // namespace pictavo
