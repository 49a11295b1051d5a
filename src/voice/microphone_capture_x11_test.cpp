#include "voice/microphone_capture.h"

#include "platform/testing/private_sound_server.h"
#include "voice/spoken_label_auto_stop.h"

#include <QProcess>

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

TEST(MicrophoneCaptureSound, QuittingClosesAnOpenMicrophoneWithinItsBound) {
  testing::PrivateSoundServer pulse;
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  ASSERT_TRUE(pulse.startTone());
  MicrophoneCapture microphone;  // left open, as a label still listening at quit leaves it
  int chunks = 0;
  microphone.start([&](const std::vector<std::int16_t>&, double, double) { ++chunks; }, [] {});
  QDeadlineTimer deadline(20000);
  while (chunks == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_GT(chunks, 0);
  EXPECT_TRUE(MicrophoneCapture::closeAll(std::chrono::seconds(20)));
  QCoreApplication::processEvents();
  const int closedAt = chunks;
  // Anything read before the close is dropped: no chunk arrives after it.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
  EXPECT_EQ(chunks, closedAt);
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

namespace pictavo {
namespace {

// A synthetic voice through the sound server: loud while it speaks, and the auto-stop ends 1.2 s of audio after
// the phrase; with nothing said it gives up after 5 s of audio.
TEST(MicrophoneCaptureSound, TheAutoStopHearsASpokenPhraseEnd) {
  testing::PrivateSoundServer pulse;
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  MicrophoneCapture microphone;
  SpokenLabelAutoStop autoStop;
  std::optional<SpokenLabelAutoStop::Decision> decision;
  double loudest = 0, lastSpeech = 0;
  QProcess voice;
  microphone.start(
      [&](const std::vector<std::int16_t>&, double level, double seconds) {
        if (decision) return;
        loudest = std::max(loudest, level);
        const auto d = autoStop.update(level, seconds);
        if (autoStop.quiet == 0) lastSpeech = autoStop.elapsed;
        if (d != SpokenLabelAutoStop::Decision::keep) decision = d;
        // Speak once the stream flows, so the phrase is heard whole.
        if (voice.state() == QProcess::NotRunning && autoStop.elapsed >= 0.5 && autoStop.elapsed < 0.6) {
          voice.start(QStringLiteral("espeak-ng"), {QStringLiteral("-a"), QStringLiteral("200"),
                                                    QStringLiteral("go forward ten meters")});
        }
      },
      [] {});
  QDeadlineTimer deadline(30000);
  while (!decision && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  microphone.stop();
  voice.waitForFinished(5000);
  ASSERT_TRUE(decision);
  EXPECT_GT(loudest, 0.3);
  EXPECT_EQ(*decision, SpokenLabelAutoStop::Decision::finish);
  EXPECT_NEAR(autoStop.elapsed - lastSpeech, 1.2, 0.11);

  SpokenLabelAutoStop silent;
  std::optional<SpokenLabelAutoStop::Decision> gaveUp;
  MicrophoneCapture quiet;
  quiet.start(
      [&](const std::vector<std::int16_t>&, double level, double seconds) {
        if (gaveUp) return;
        if (const auto d = silent.update(level, seconds); d != SpokenLabelAutoStop::Decision::keep) gaveUp = d;
      },
      [] {});
  QDeadlineTimer later(30000);
  while (!gaveUp && !later.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  quiet.stop();
  ASSERT_TRUE(gaveUp);
  EXPECT_EQ(*gaveUp, SpokenLabelAutoStop::Decision::giveUp);
  EXPECT_NEAR(silent.elapsed, 5.0, 0.11);
}

}  // namespace
}  // namespace pictavo
