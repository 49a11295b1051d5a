#include "capture/engine/recording/recording_latency.h"

#include "platform/log/log.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QStringList& latencyLines() {
  static QStringList lines;
  return lines;
}

class RecordingLatencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    latencyLines().clear();
    Log::setTestSink([](const QString& line) {
      if (line.contains(QStringLiteral("(ms):"))) latencyLines() << line;
    });
    RecordingLatency::setUptimeSource([this] { return now; });
    RecordingLatency::cancel(RecordingLatency::Run::start);
    RecordingLatency::cancel(RecordingLatency::Run::stop);
  }
  void TearDown() override {
    Log::setTestSink(nullptr);
    RecordingLatency::setUptimeSource(nullptr);
  }
  double now = 100;
};

TEST_F(RecordingLatencyTest, OneLinePerRunWithTheFirstMarkOfEachStep) {
  using RecordingLatency::Run;
  RecordingLatency::begin(Run::start);
  now = 100.01234;
  RecordingLatency::mark(Run::start, "writer");
  now = 100.03;
  RecordingLatency::mark(Run::start, "writer");
  RecordingLatency::begin(Run::stop);  // the other run does not disturb this one
  now = 100.0456;
  RecordingLatency::end(Run::start, "frame");
  ASSERT_EQ(latencyLines().size(), 1);
  EXPECT_TRUE(latencyLines()[0].endsWith(QStringLiteral("Recording start (ms): writer 12.3, frame 45.6")))
      << latencyLines()[0].toStdString();
  EXPECT_TRUE(latencyLines()[0].contains(QStringLiteral("[com.tessarine.quensor:Recording]")));

  RecordingLatency::end(Run::start, "frame");  // already ended
  EXPECT_EQ(latencyLines().size(), 1);
}

TEST_F(RecordingLatencyTest, RunsThatLogNothing) {
  using RecordingLatency::Run;
  RecordingLatency::end(Run::stop, "delivered");  // never begun

  RecordingLatency::begin(Run::stop);
  RecordingLatency::cancel(Run::stop);
  RecordingLatency::end(Run::stop, "delivered");

  RecordingLatency::begin(Run::start);
  now += 60;
  RecordingLatency::end(Run::start, "frame");
  EXPECT_TRUE(latencyLines().isEmpty()) << latencyLines().join('\n').toStdString();
}

}  // namespace
}  // namespace pictavo
