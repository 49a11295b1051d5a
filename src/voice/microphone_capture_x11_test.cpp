#include "voice/microphone_capture.h"

#include "platform/testing/private_sound_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// The sound server's only source is the monitor of the sink the tone plays into: our default microphone.
TEST(MicrophoneCaptureSound, HearsTheDefaultSourceInTenthsOfASecond) {
  testing::PrivateSoundServer pulse;
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  ASSERT_TRUE(pulse.startTone());
  MicrophoneCapture microphone;
  std::vector<double> levels;
  std::vector<std::size_t> sizes;
  double seconds = 0;
  bool failed = false;
  microphone.start(
      [&](const std::vector<std::int16_t>& samples, double level, double covers) {
        levels.push_back(level);
        sizes.push_back(samples.size());
        seconds = covers;
      },
      [&] { failed = true; });
  QDeadlineTimer deadline(20000);
  while (levels.size() < 15 && !failed && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  microphone.stop();
  ASSERT_FALSE(failed);
  ASSERT_GE(levels.size(), 15u);
  EXPECT_EQ(sizes.front(), 1600u);
  EXPECT_DOUBLE_EQ(seconds, 0.1);
  // The tone (an eighth of full scale) reads about 0.65 once it flows.
  EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.3);
}

TEST(MicrophoneCaptureSound, NoServerFailsOnTheMainThread) {
  qputenv("PULSE_SERVER", "unix:/nonexistent/pulse");
  MicrophoneCapture microphone;
  bool failed = false;
  microphone.start([](const std::vector<std::int16_t>&, double, double) {}, [&] { failed = true; });
  QDeadlineTimer deadline(20000);
  while (!failed && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  qunsetenv("PULSE_SERVER");
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace pictavo
