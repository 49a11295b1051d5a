#include "capture/engine/recording/pulse_audio_capture.h"
#include "capture/engine/recording/recording_test_support.h"
#include "capture/engine/recording/screen_recorder.h"
#include "capture/engine/recording/x11_recording_source.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/private_sound_server.h"
#include "platform/x11/x11_display_server.h"


#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <filesystem>
#include <thread>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

using testing::PrivateSoundServer;

// ffmpeg's mean volume of one stream in dB; none when ffmpeg fails.
std::optional<double> meanVolume(const fs::path& file, int audioStream) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("ffmpeg"), {"-nostdin", "-hide_banner", "-i", QString::fromStdString(file.string()), "-map",
                                     QStringLiteral("0:a:%1").arg(audioStream), "-af", "volumedetect", "-f", "null",
                                     "-"});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::nullopt;
  const auto match = QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+) dB")).match(QString::fromUtf8(p.readAll()));
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).toDouble();
}

class X11RecordingAudioTest : public ::testing::Test {
 protected:
  std::unique_ptr<display::DisplayServer> display = x11::connectX11();

  void SetUp() override { ASSERT_NE(display, nullptr); }

  // Starts recording a corner of the screen with the system audio, and `microphone` when given, into `outcome`.
  std::shared_ptr<ScreenRecorder> startRecordingSound(std::optional<ScreenRecorder::Outcome>& outcome,
                                                      const QString& title,
                                                      const std::optional<QString>& microphone = std::nullopt) {
    auto engine = recording_test::makeLiveRecorder(std::make_shared<X11RecordingSource>(display.get()), outcome);
    RecordingOptions o = recording_test::plainLiveOptions();
    o.recordsSystemAudio = true;
    o.microphoneID = microphone;
    const auto started = recording_test::startLive(*engine, *display, QRect(0, 0, 160, 120), o, title);
    EXPECT_EQ(started, std::nullopt) << started->message().toStdString();
    return started ? nullptr : engine;
  }
};

TEST_F(X11RecordingAudioTest, MicrophoneAndSystemAudioQuestionsFollowTheSoundServer) {
  PrivateSoundServer pulse;
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  X11RecordingSource source(display.get());
  EXPECT_TRUE(source.canRecordSystemAudio());
  struct Row {
    const char* name;
    std::optional<QString> id;
    bool expected;
  };
  const Row rows[] = {
      {"no microphone chosen", std::nullopt, false},
      {"an empty id", QString(), false},
      {"a source the server does not know", QStringLiteral("no-such-microphone"), false},
      {"the default source", QStringLiteral("@DEFAULT_SOURCE@"), true},
      {"a source by name", QStringLiteral("test.monitor"), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingOptions o;
    o.microphoneID = row.id;
    EXPECT_EQ(source.canRecordMicrophone(o), row.expected);
  }
}

struct StampedBuffer {
  MediaTime at;
  int frames;
  MediaTime read;
};

// Reads `device` until `count` buffers came, stalling the reader as `stall` says after each buffer (given how
// many came); what each was stamped and when it was read.
std::vector<StampedBuffer> readBuffers(const QString& device, int channels, std::size_t count,
                                       const std::function<void(std::size_t)>& stall = nullptr) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<StampedBuffer> buffers;
  auto capture = PulseAudioCapture::open(device, channels, [&](std::shared_ptr<const AudioBuffer> b, MediaTime at) {
    std::size_t n;
    {
      std::lock_guard lock(mutex);
      buffers.push_back({at, b->frameCount(), MediaTime::now()});
      n = buffers.size();
    }
    arrived.notify_all();
    if (stall) stall(n);
  });
  EXPECT_TRUE(capture) << capture.error().toStdString();
  if (!capture) return {};
  {
    // A loaded machine's sound server can take a while to deliver the first block.
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, std::chrono::seconds(30), [&] { return buffers.size() >= count; });
  }
  capture->reset();
  return buffers;
}

// A source's buffers are stamped with when they were captured: in order, each before it was read, and those
// read promptly moments before (a fresh stream's first latency figures once placed a whole recording's sound
// 0.7 s early; reads alone placed a microphone's sound late by its own latency).
TEST_F(X11RecordingAudioTest, ASourcesBuffersAreStampedWhenTheyWereCaptured) {
  PrivateSoundServer pulse({QStringLiteral("module-null-source source_name=microphone")});
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  const std::vector<StampedBuffer> buffers = readBuffers(QStringLiteral("microphone"), 1, 100);
  ASSERT_GE(buffers.size(), 100u);
  MediaTime leastAge = MediaTime::seconds(1000);
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    EXPECT_LE(buffers[i].at, buffers[i].read) << i;
    leastAge = std::min(leastAge, buffers[i].read - buffers[i].at);
    if (i) { EXPECT_GT(buffers[i].at, buffers[i - 1].at) << i; }
  }
  // A fragment of 200 ms comes at once: its last buffer is read about a buffer's length after its capture.
  EXPECT_LT(leastAge.ns() / 1'000'000, 100) << "ms between a buffer's capture and its read, at least";
}

// A sink's monitor hands the sound over before the sink plays it: system audio is placed when it is heard,
// after it was read, not when it was read (which put it ahead of the picture that goes with it).
TEST_F(X11RecordingAudioTest, AMonitorsSoundIsPlacedWhenItIsHeard) {
  PrivateSoundServer pulse;
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  ASSERT_TRUE(pulse.startTone(1000));
  const std::vector<StampedBuffer> buffers =
      readBuffers(QString::fromUtf8(PulseAudioCapture::defaultMonitor), 2, 100);
  ASSERT_GE(buffers.size(), 100u);
  MediaTime greatestLead = MediaTime::seconds(-1000);
  for (const StampedBuffer& b : buffers) greatestLead = std::max(greatestLead, b.at - b.read);
  // The sink plays 200 ms behind its monitor here (the monitor's fragment bounds the sink's latency).
  EXPECT_GT(greatestLead.ns() / 1'000'000, 50) << "ms between a buffer's read and when it is heard, at most";
}

// A reader that stalls loses nothing: the server keeps the sound, and every buffer is stamped where it lies in
// the stream, right after the one before, however late it was read.
TEST_F(X11RecordingAudioTest, AStalledReaderKeepsEveryBufferInItsPlace) {
  PrivateSoundServer pulse({QStringLiteral("module-null-source source_name=microphone")});
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  // The consumer stalls twice, as a busy machine's would.
  const std::vector<StampedBuffer> buffers = readBuffers(QStringLiteral("microphone"), 1, 100, [](std::size_t n) {
    if (n == 10 || n == 40) std::this_thread::sleep_for(std::chrono::milliseconds(700));
  });
  ASSERT_GE(buffers.size(), 100u);
  // Each buffer starts where the one before ends, however late it was read. On a busy machine the server's own
  // timing may still move the stream's place now and then (the clock follows it past its drift bound), by a
  // buffer or two, never by a stall's length.
  MediaTime greatestAge;
  int moved = 0;
  for (std::size_t i = 1; i < buffers.size(); ++i) {
    const std::int64_t step = (buffers[i].at - buffers[i - 1].at).ns();
    const std::int64_t length = std::int64_t(buffers[i - 1].frames) * 1'000'000'000 / 48000;
    if (step != length) {
      ++moved;
      EXPECT_LT(std::abs(step - length), 100'000'000) << i << ": " << step << " ns after the one before";
    }
    greatestAge = std::max(greatestAge, buffers[i].read - buffers[i].at);
  }
  EXPECT_LE(moved, 3) << "times the stream's place moved";
  EXPECT_GT(greatestAge.ns() / 1'000'000, 600) << "the stalls held reads back";
  // Stamped where the stream lies: 100 buffers of 20 ms from the first, not pushed back by the stalls' 1.4 s (how
  // long the server took to open is the machine's, not the stamps').
  EXPECT_LT((buffers.back().at - buffers.front().at).ns() / 1'000'000, 2000 + 300);
}

// The whole path: a tone played into the sink is recorded from the sink's monitor (system audio) and from the
// default source (the microphone) beside the screen, and both tracks are heard in the movie.
TEST_F(X11RecordingAudioTest, ARecordingOfAToneHasBothTracksStartingWithThePictureAndAudible) {
  PrivateSoundServer pulse;
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  ASSERT_TRUE(pulse.startTone());

  std::optional<ScreenRecorder::Outcome> outcome;
  const auto engine = startRecordingSound(outcome, QStringLiteral("Tone"), QStringLiteral("@DEFAULT_SOURCE@"));
  ASSERT_TRUE(engine);
  // A fresh null sink hands its monitor's first sound over only after about two seconds.
  recording_test::runEventsFor(4000);
  engine->stop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();
  EXPECT_TRUE((*outcome)->hasMicrophone);
  EXPECT_TRUE((*outcome)->hasSystemAudio);

  const fs::path movie = (*outcome)->fileURL;
  const auto info = recording_test::probe(movie);
  ASSERT_FALSE(info.is_discarded());
  double videoStart = -1;
  double videoEnd = -1;
  std::vector<std::string> titles;
  for (const auto& stream : info["streams"]) {
    if (stream["codec_type"] != "video") continue;
    videoStart = recording_test::number(stream["start_time"]);
    videoEnd = videoStart + recording_test::number(stream["duration"]);
  }
  for (const auto& stream : info["streams"]) {
    if (stream["codec_type"] != "audio") continue;
    SCOPED_TRACE(stream.dump());
    titles.push_back(stream["tags"].value("handler_name", ""));
    EXPECT_EQ(stream["codec_name"], "aac");
    // Each sound track starts and ends with the picture, whatever the server handed over late or not at all.
    const double start = recording_test::number(stream["start_time"]);
    // The encoder's priming sits before zero, skipped through the edit list.
    EXPECT_GE(start, videoStart - 1024.0 / 48000 - 1e-6);
    EXPECT_LE(start, videoStart + 0.02);
    EXPECT_NEAR(start + recording_test::number(stream["duration"]), videoEnd, 0.04);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Pictavo Microphone", "Pictavo System Audio"}));
  for (int track = 0; track < 2; ++track) {
    const auto volume = meanVolume(movie, track);
    ASSERT_TRUE(volume) << track;
    // A 0.5 sine is about -9 dB; silence reads -91 dB.
    EXPECT_GT(*volume, -30) << track;
  }
  fs::remove_all(movie.parent_path());
}

// A sound server that dies mid-way fails the stream: the recording stops as failed, and what was recorded
// up to then is delivered.
TEST_F(X11RecordingAudioTest, ASoundServerThatDiesStopsTheRecordingAsFailedAndKeepsTheMovie) {
  PrivateSoundServer pulse;
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  ASSERT_TRUE(pulse.startTone());

  std::optional<ScreenRecorder::Outcome> outcome;
  const auto engine = startRecordingSound(outcome, QStringLiteral("Server gone"));
  ASSERT_TRUE(engine);
  recording_test::runEventsFor(1000);
  pulse.kill();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();
  EXPECT_EQ((*outcome)->stopReason.kind, RecordingStopReason::Kind::failed);
  EXPECT_TRUE((*outcome)->stopReason.message.startsWith(QStringLiteral("The system audio can't be recorded.")))
      << (*outcome)->stopReason.message.toStdString();
  const auto info = recording_test::probe((*outcome)->fileURL);
  ASSERT_FALSE(info.is_discarded());
  EXPECT_GT(recording_test::number(info["format"]["duration"]), 0.0);
  fs::remove_all((*outcome)->fileURL.parent_path());
}

}  // namespace
}  // namespace pictavo
