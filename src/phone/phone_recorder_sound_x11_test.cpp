#include "capture/engine/recording/pulse_audio_capture.h"
#include "phone/phone_recorder.h"
#include "phone/phone_recorder_test_support.h"
#include "platform/testing/private_sound_server.h"

#include <QTemporaryDir>

#include <atomic>

#include <gtest/gtest.h>

namespace pictavo::testing {
namespace {

TEST(PhoneRecorderSound, TheMicrophoneIsASecondTrackAfterThePicture) {
  PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  ASSERT_TRUE(sound.startTone());
  {
    // A fresh server's monitor stays silent until the tone has reached the sink: wait for its sound first.
    std::atomic<int> heard = 0;
    auto listener = PulseAudioCapture::open(QStringLiteral("test.monitor"), 2,
                                            [&](std::shared_ptr<const AudioBuffer>, MediaTime) { ++heard; });
    ASSERT_TRUE(listener) << listener.error().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return heard > 20; }));
  }
  QTemporaryDir folder;
  const std::filesystem::path file = folder.filePath(QStringLiteral("spoken.mp4")).toStdString();
  // The tone played into the test's sink stands for a microphone.
  auto recorder = PhoneRecorder::make(file, QStringLiteral("test.monitor"));
  recorder->start();
  const MediaTime start = MediaTime::now();
  for (int frame = 0; frame < 90; ++frame) offer(*recorder, picture(QSize(120, 260), frame), start + frameTime(frame));
  // Sound keeps coming in real time; wait for a second and a half of it.
  ASSERT_TRUE(processEventsUntil([&] { return recorder->elapsed() > 1.5; }));
  const auto result = finished(*recorder);
  ASSERT_TRUE(result) << result.error().toStdString();
  EXPECT_TRUE(result->hasMicrophone);
  const QString streams = probe(QString::fromStdString(file.string()), {"stream=index,codec_type,codec_name,channels"});
  EXPECT_TRUE(streams.startsWith(QStringLiteral("index=0\ncodec_name=h264\ncodec_type=video")))
      << streams.toStdString();
  EXPECT_TRUE(streams.contains(QStringLiteral("index=1\ncodec_name=aac\ncodec_type=audio\nchannels=2")))
      << streams.toStdString();
}

}  // namespace
}  // namespace pictavo::testing
