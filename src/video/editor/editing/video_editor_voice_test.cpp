#include "video/editor/editing/video_editor_voice.h"

#include "foundation/media_work/media_work.h"
#include "media/export/movie_export_test_support.h"
#include "media/export/video_voice.h"
#include "platform/testing/event_loop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(VideoEditorVoice, EvensOutFromOneMeasurementAndSwitchesBackToIdle) {
  QTemporaryDir folder;
  const auto movie = std::filesystem::path(folder.path().toStdString()) / "talk.mp4";
  exporttest::RecordingSpec quiet;
  quiet.volume = 0.05;
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString(movie.string()), quiet));

  VideoEditorVoice voice;
  std::vector<VideoSoundPane::Voice> shown;
  voice.onChange = [&] { shown.push_back(voice.voiceState()); };
  voice.start(movie, true, false, true);
  ASSERT_TRUE(processEventsUntil([&] { return std::holds_alternative<VideoSoundPane::Evened>(voice.voiceState()); },
                                 std::chrono::seconds(60)));
  EXPECT_TRUE(std::holds_alternative<VideoSoundPane::Measuring>(shown.front()));
  EXPECT_GT(std::get<VideoSoundPane::Evened>(voice.voiceState()).gain, 0) << "a quiet tone is raised";
  ASSERT_TRUE(voice.loudness());

  voice.start(movie, true, false, false);
  EXPECT_TRUE(std::holds_alternative<VideoSoundPane::Idle>(voice.voiceState()));
  shown.clear();
  voice.start(movie, true, false, true);
  ASSERT_EQ(shown.size(), 1u) << "the measured loudness is reused";
  EXPECT_TRUE(std::holds_alternative<VideoSoundPane::Evened>(shown.front()));
  MediaWork::cancelAndJoin();
}

// Noise reduction that is no longer wanted stops: switched off or with its editor closed, its job is cancelled,
// no media thread works on and no noise-reduced voice is written.
TEST(VideoEditorVoice, NoiseReductionNoLongerWantedStopsItsJob) {
  QTemporaryDir folder;
  const auto movie = std::filesystem::path(folder.path().toStdString()) / "long.mp4";
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString(movie.string()), {.size = QStringLiteral("64x36"), .rate = 5, .seconds = 120}));
  struct Case {
    const char* name;
    bool closes;
  };
  for (const Case& c : {Case{"switched off", false}, Case{"editor closed", true}}) {
    SCOPED_TRACE(c.name);
    auto voice = std::make_unique<VideoEditorVoice>();
    voice->start(movie, true, true, false);
    ASSERT_TRUE(voice->isReducing());
    ASSERT_TRUE(processEventsUntil([&] {
      const auto* reducing = std::get_if<VideoSoundPane::Reducing>(&voice->noiseState());
      return reducing && reducing->progress > 0;
    }, std::chrono::seconds(60))) << "the job is under way";
    if (c.closes) {
      voice.reset();
    } else {
      voice->start(movie, true, false, false);
      EXPECT_FALSE(voice->isReducing());
      EXPECT_TRUE(std::holds_alternative<VideoSoundPane::Idle>(voice->noiseState()));
    }
    ASSERT_TRUE(processEventsUntil([] { return MediaWork::count() == 0; }, std::chrono::seconds(30)))
        << "no media thread works on";
    EXPECT_FALSE(std::filesystem::exists(VideoVoice::sidecar(movie, ".voice.m4a")));
  }
}

TEST(VideoEditorVoice, NoMicrophoneStartsNothing) {
  VideoEditorVoice voice;
  int changes = 0;
  voice.onChange = [&] { ++changes; };
  voice.start("/nonexistent.mp4", false, true, true);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(std::holds_alternative<VideoSoundPane::Idle>(voice.noiseState()));
}

TEST(VideoEditorVoice, AFailureSaysWhatCouldNotBeDone) {
  QTemporaryDir folder;
  const auto broken = std::filesystem::path(folder.path().toStdString()) / "broken.mp4";
  {
    QFile file(QString::fromStdString(broken.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
  }
  struct Case {
    const char* name;
    bool reducesNoise;
    QString prefix;
    bool noise;  // the noise state fails, else the voice state
  };
  for (const Case& c : {Case{"reducing noise", true, QStringLiteral("The noise couldn't be reduced: "), true},
                        Case{"evening out", false, QStringLiteral("Your voice couldn't be measured: "), false}}) {
    SCOPED_TRACE(c.name);
    VideoEditorVoice voice;
    const auto failed = [&] {
      return std::get_if<VideoSoundPane::Failed>(c.noise ? &voice.noiseState() : &voice.voiceState());
    };
    voice.start(broken, true, c.reducesNoise, true);
    ASSERT_TRUE(processEventsUntil([&] { return failed() != nullptr; }, std::chrono::seconds(60)));
    EXPECT_TRUE(failed()->message.startsWith(c.prefix)) << failed()->message.toStdString();
    EXPECT_GT(failed()->message.size(), c.prefix.size()) << "the error's own words follow";
    MediaWork::cancelAndJoin();
  }
}

// A noise-reduced voice beside the recording and newer than it is opened before it is used: a damaged one says
// the noise couldn't be reduced, one without sound leaves the recorded voice in the preview.
TEST(VideoEditorVoice, ADamagedOrSoundlessVoiceFileIsNotUsed) {
  QTemporaryDir folder;
  const auto movie = std::filesystem::path(folder.path().toStdString()) / "talk.mp4";
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString(movie.string()), {}));
  const auto silent = std::filesystem::path(folder.path().toStdString()) / "silent.mp4";
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString(silent.string()), {.audioTracks = 0}));
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> copied;  // none: damaged bytes
    bool fails;
  };
  for (const Case& c : {Case{"damaged", std::nullopt, true}, Case{"soundless", silent, false}}) {
    SCOPED_TRACE(c.name);
    const auto sidecar = VideoVoice::sidecar(movie, ".voice.m4a");
    std::filesystem::remove(sidecar);
    if (c.copied) {
      std::filesystem::copy_file(*c.copied, sidecar);
    } else {
      QFile file(QString::fromStdString(sidecar.string()));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(4096, 'x'));
    }
    ASSERT_TRUE(VideoVoice::isFresh(sidecar, movie));
    VideoEditorVoice voice;
    voice.start(movie, true, true, false);
    ASSERT_TRUE(processEventsUntil([&] { return !voice.isReducing(); }, std::chrono::seconds(60)));
    const auto* failed = std::get_if<VideoSoundPane::Failed>(&voice.noiseState());
    EXPECT_EQ(failed != nullptr, c.fails);
    if (failed) {
      EXPECT_TRUE(failed->message.startsWith(QStringLiteral("The noise couldn't be reduced: ")));
    }
    EXPECT_FALSE(voice.denoisedVoice()) << "the preview keeps the recorded voice";
    MediaWork::cancelAndJoin();
  }
}

}  // namespace
}  // namespace pictavo
