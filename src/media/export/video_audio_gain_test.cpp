#include "media/export/video_audio_gain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

TEST(VideoAudioGain, ClipperStaysBelowTheCeiling) {
  std::vector<float> samples;
  for (int i = -400; i <= 400; ++i) samples.push_back(float(i) / 100);
  VideoAudioGain(4).process(samples.data(), samples.size());
  float previous = -1;
  for (float s : samples) {
    EXPECT_LE(std::abs(s), VideoAudioGain::ceiling);
    if (s > 0) { EXPECT_GE(s, previous); }  // still rising, never folding back
    if (s > 0) previous = s;
  }
  // Below the knee after scaling: exactly scaled.
  std::vector<float> quiet{0.1f, -0.3f, 0.35f};
  VideoAudioGain(2).process(quiet.data(), quiet.size());
  EXPECT_EQ(quiet, (std::vector<float>{0.2f, -0.6f, 0.7f}));
}

TEST(VideoAudioGain, SixteenBitSamples) {
  std::vector<std::int16_t> samples{1000, -1000, 30000};
  VideoAudioGain(2).process(samples.data(), samples.size());
  EXPECT_EQ(samples[0], 2000);
  EXPECT_EQ(samples[1], -2000);
  EXPECT_LE(samples[2], std::int16_t(0.891f * 32767) + 1);
}

TEST(VideoAudioGain, EditGainsPerTrack) {
  VideoEdit edit;
  edit.microphoneVolume = 2;
  edit.systemVolume = 0.5;
  edit.evensOutVoice = true;
  const VideoLoudness quiet{-22, -20};  // +6 dB
  EXPECT_NEAR(VideoAudioGain::gain(edit, RecordingAudioRole::microphone, quiet), 2 * std::pow(10, 0.3), 1e-9);
  EXPECT_DOUBLE_EQ(VideoAudioGain::gain(edit, RecordingAudioRole::systemAudio, quiet), 0.5);
  EXPECT_DOUBLE_EQ(VideoAudioGain::gain(edit, RecordingAudioRole::microphone, std::nullopt), 2);
  edit.mutesMicrophone = true;
  EXPECT_DOUBLE_EQ(VideoAudioGain::gain(edit, RecordingAudioRole::microphone, quiet), 0);
}

TEST(VideoLoudness, EvenOutGain) {
  struct Row {
    std::optional<double> integrated;
    double peak;
    double gain;
  };
  const Row rows[] = {{-30, -20, 12}, {-20, -3, 2}, {-20, -0.5, 0}, {-10, -1, -6}, {-40, -30, 12}, {{}, -3, 0}};
  for (const Row& row : rows) EXPECT_NEAR((VideoLoudness{row.integrated, row.peak}.evenOutGain()), row.gain, 1e-12);
}

TEST(VideoLoudness, SilenceIsNotWritten) {
  EXPECT_FALSE((VideoLoudness{std::nullopt, -INFINITY}.toJson()));
  const auto json = VideoLoudness{-18.5, -2}.toJson();
  ASSERT_TRUE(json);
  EXPECT_EQ(VideoLoudness::fromJson(*json), (VideoLoudness{-18.5, -2}));
  EXPECT_FALSE(VideoLoudness::fromJson(nlohmann::json{{"integrated", -18}}));
}

}  // namespace
}  // namespace pictavo
