#include "phone/phone_recorder.h"
#include "phone/phone_recorder_test_support.h"

#include "platform/testing/event_loop.h"

#include <QProcess>
#include <QTemporaryDir>

#include <future>

#include <gtest/gtest.h>

namespace pictavo::testing {
namespace {

TEST(PhoneRecorder, WritesAnEvenCanvasOfH264HighThatLastsItsFrames) {
  QTemporaryDir folder;
  const std::filesystem::path file = folder.filePath(QStringLiteral("phone.mp4")).toStdString();
  auto recorder = PhoneRecorder::make(file, std::nullopt);
  recorder->start();
  // The last picture, at 599/60 s, lasts one frame. An odd first width makes the canvas one pixel narrower; every
  // picture is letterboxed onto it.
  for (int frame = 0; frame < 600; ++frame) offer(*recorder, picture(QSize(181, 392), frame), frameTime(frame));
  const auto result = finished(*recorder);
  ASSERT_TRUE(result) << result.error().toStdString();
  EXPECT_DOUBLE_EQ(result->duration, 10.0);
  EXPECT_EQ(result->pixelSize, QSizeF(180, 392));
  EXPECT_FALSE(result->hasMicrophone);
  const QString facts = probe(QString::fromStdString(file.string()),
                              {"stream=codec_name,profile,width,height,nb_read_frames,codec_type", "format=duration"});
  for (const char* fact : {"codec_name=h264", "profile=High", "width=180", "height=392", "nb_read_frames=600",
                           "codec_type=video", "duration=10.000000"}) {
    EXPECT_TRUE(facts.contains(QString::fromLatin1(fact))) << fact << "\n" << facts.toStdString();
  }
  EXPECT_EQ(facts.count(QStringLiteral("codec_type=")), 1);  // no sound track without a microphone
}

TEST(PhoneRecorder, APauseIsCutOutOfTheMovie) {
  QTemporaryDir folder;
  auto recorder = PhoneRecorder::make(folder.filePath(QStringLiteral("paused.mp4")).toStdString(), std::nullopt);
  recorder->start();
  for (int frame = 0; frame <= 600; ++frame) offer(*recorder, picture(QSize(64, 128), frame), frameTime(frame));
  recorder->pause();
  offer(*recorder, picture(QSize(64, 128), 1), frameTime(900));  // dropped while paused
  recorder->resume();
  offer(*recorder, picture(QSize(64, 128), 2), frameTime(1500));
  offer(*recorder, picture(QSize(64, 128), 3), frameTime(1500));  // the same time again: dropped
  const auto result = finished(*recorder);
  ASSERT_TRUE(result);
  // The frame at 25 s lands 1/60 s after the one at 10 s, and lasts one frame.
  EXPECT_NEAR(result->duration, 602.0 / 60, 1e-9);
  EXPECT_EQ(recorder->framesWritten(), 602);
}

TEST(PhoneRecorder, PicturesTheEncoderCantTakeAreDroppedNotQueued) {
  QTemporaryDir folder;
  auto recorder = PhoneRecorder::make(folder.filePath(QStringLiteral("flood.mp4")).toStdString(), std::nullopt);
  recorder->start();
  // The encoder is held while 200 pictures arrive: only the few that may wait are kept.
  std::promise<void> release;
  PhoneRecorder::onEncoderQueue([held = release.get_future().share()] { held.wait(); });
  for (int frame = 0; frame < 200; ++frame) recorder->appendVideo(picture(QSize(640, 1386), frame), frameTime(frame));
  release.set_value();
  const auto result = finished(*recorder);
  ASSERT_TRUE(result);
  EXPECT_EQ(recorder->framesWritten(), 3);
}

TEST(PhoneRecorder, NoPictureMeansNoMovie) {
  QTemporaryDir folder;
  const std::filesystem::path file = folder.filePath(QStringLiteral("empty.mp4")).toStdString();
  auto recorder = PhoneRecorder::make(file, std::nullopt);
  recorder->start();
  const auto result = finished(*recorder);
  EXPECT_EQ(result, std::unexpected(QStringLiteral("The phone sent no picture while recording.")));
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace pictavo::testing
