#include "speech/microphone_audio.h"

#include "speech/speech_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>

#include <vector>

namespace pictavo {
namespace {

using Speech::microphoneAudio;

std::vector<std::int16_t> samplesOf(const std::filesystem::path& file, SF_INFO& format) {
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &format);
  EXPECT_TRUE(sound) << sf_strerror(nullptr);
  if (!sound) return {};
  std::vector<std::int16_t> samples(std::size_t(format.frames));
  sf_read_short(sound, samples.data(), sf_count_t(samples.size()));
  sf_close(sound);
  return samples;
}

class MicrophoneAudio : public ::testing::Test {
 protected:
  QTemporaryDir folder;
  std::filesystem::path movie = folder.filePath("recording.mkv").toStdString();
  std::filesystem::path caf = folder.filePath("Pictavo-captions-test.caf").toStdString();
  std::atomic<bool> cancelled = false;
};

TEST_F(MicrophoneAudio, LateTrackStartsWithSilenceAt16kHz) {
  ASSERT_TRUE(speechtest::makeSpeechMovie(QString::fromStdString(movie.string()), {.offset = 0.5}));
  const auto duration = microphoneAudio(movie, caf, cancelled);
  ASSERT_TRUE(duration) << int(duration.error().kind) << " " << duration.error().text.toStdString();
  EXPECT_NEAR(*duration, 6, 0.2);
  SF_INFO format{};
  const auto samples = samplesOf(caf, format);
  EXPECT_EQ(format.format, SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE);
  EXPECT_EQ(format.samplerate, 16000);
  EXPECT_EQ(format.channels, 1);
  ASSERT_GT(samples.size(), 8000u + 16000u);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + 7900, [](std::int16_t s) { return s == 0; }));
  EXPECT_TRUE(std::any_of(samples.begin() + 8000, samples.end(), [](std::int16_t s) { return std::abs(s) > 1000; }));
  struct stat info {};
  ASSERT_EQ(::stat(caf.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(MicrophoneAudio, TracksByRole) {
  const QString path = QString::fromStdString(movie.string());
  ASSERT_TRUE(speechtest::makeSpeechMovie(path, {.text = {}, .offset = 0, .title = "Pictavo System Audio"}));
  EXPECT_EQ(microphoneAudio(movie, caf, cancelled).error().kind, SpeechError::Kind::noMicrophone);
  EXPECT_FALSE(std::filesystem::exists(caf));
  ASSERT_TRUE(speechtest::makeSpeechMovie(path, {.text = {}, .offset = 0, .title = ""}));  // unnamed: the microphone
  EXPECT_TRUE(microphoneAudio(movie, caf, cancelled));
  EXPECT_EQ(microphoneAudio(folder.filePath("missing.mkv").toStdString(), caf, cancelled).error().kind,
            SpeechError::Kind::noRecording);
}

TEST_F(MicrophoneAudio, NeverWritesThroughWhatAlreadyStandsThere) {
  ASSERT_TRUE(speechtest::makeSpeechMovie(QString::fromStdString(movie.string()), {}));
  const std::filesystem::path target = folder.filePath("target").toStdString();
  std::filesystem::create_symlink(target, caf);
  const auto result = microphoneAudio(movie, caf, cancelled);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, SpeechError::Kind::failed);
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(MicrophoneAudio, CancellingStopsTheCopy) {
  ASSERT_TRUE(speechtest::makeSpeechMovie(QString::fromStdString(movie.string()), {}));
  cancelled = true;
  EXPECT_EQ(microphoneAudio(movie, caf, cancelled).error(), (SpeechError{SpeechError::Kind::cancelled, {}}));
}

}  // namespace
}  // namespace pictavo
