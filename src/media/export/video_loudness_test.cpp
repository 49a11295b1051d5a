#include "media/export/video_loudness.h"

#include "media/export/video_export_test_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace pictavo {
namespace {

std::vector<float> tone(double seconds, int channels, double amplitude, double hertz) {
  std::vector<float> samples;
  for (int i = 0; i < int(seconds * 48000); ++i)
    for (int c = 0; c < channels; ++c) samples.push_back(float(amplitude * std::sin(2 * M_PI * hertz * i / 48000)));
  return samples;
}

std::vector<float> noise(double seconds, int channels, double amplitude) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-1, 1);
  std::vector<float> samples(std::size_t(seconds * 48000) * channels);
  for (float& s : samples) s = float(amplitude) * spread(random);
  return samples;
}

// FFmpeg's own EBU R128 reading of the same samples.
double peerIntegrated(const std::vector<float>& samples, int channels) {
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("voice.wav"));
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* sound = sf_open(file.toLocal8Bit().constData(), SFM_WRITE, &info);
  sf_writef_float(sound, samples.data(), sf_count_t(samples.size() / channels));
  sf_close(sound);
  const auto run = exporttest::runTool(
      QStringLiteral("ffmpeg"), {QStringLiteral("-nostats"), QStringLiteral("-i"), file, QStringLiteral("-af"),
                                 channels == 1 ? QStringLiteral("ebur128=dualmono=true") : QStringLiteral("ebur128"),
                                 QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
  const auto found = QRegularExpression(QStringLiteral("I:\\s+(-?[0-9.]+) LUFS")).globalMatch(run.err);
  double value = NAN;
  for (auto it = found; it.hasNext();) value = it.next().captured(1).toDouble();
  return value;
}

VideoLoudness measured(const std::vector<float>& samples, int channels, std::size_t piece = 1000) {
  VideoLoudnessMeter meter(channels);
  for (std::size_t at = 0; at < samples.size(); at += piece)
    meter.process(samples.data() + at, std::min(piece, samples.size() - at));
  return meter.loudness();
}

TEST(VideoLoudnessMeter, AgreesWithFFmpeg) {
  struct Row {
    const char* what;
    std::vector<float> samples;
    int channels;
  };
  const Row rows[] = {{"mono tone", tone(5, 1, 0.1, 1000), 1},
                      {"stereo tone", tone(5, 2, 0.3, 440), 2},
                      {"stereo noise", noise(6, 2, 0.05), 2},
                      {"mono noise", noise(6, 1, 0.2), 1}};
  for (const Row& row : rows) {
    const auto ours = measured(row.samples, row.channels, 777);
    ASSERT_TRUE(ours.integrated) << row.what;
    EXPECT_NEAR(*ours.integrated, peerIntegrated(row.samples, row.channels), 0.2) << row.what;
  }
}

TEST(VideoLoudnessMeter, MonoCountsForBothEars) {
  const auto mono = tone(3, 1, 0.2, 1000);
  std::vector<float> leftOnly;
  for (float s : mono) leftOnly.insert(leftOnly.end(), {s, 0.0f});
  EXPECT_NEAR(*measured(mono, 1).integrated - *measured(leftOnly, 2).integrated, 3.0103, 0.01);
}

// The gates compare the blocks' own loudness; a mono track's 3.01 dB is added to the final value only.
TEST(VideoLoudnessMeter, TheMonoOffsetComesAfterTheAbsoluteGate) {
  // A 1 kHz tone of amplitude a has blocks at about 10·log10(a² / 2) LUFS: K-weighting's +0.691 dB there is
  // what the formula's -0.691 takes back.
  const auto amplitudeFor = [](double lufs) { return std::sqrt(2 * std::pow(10.0, lufs / 10)); };
  struct Case {
    const char* what;
    double blocks;
    std::optional<double> integrated;
  } cases[] = {
      {"blocks at -72 LUFS", -72, std::nullopt},
      {"blocks at -70.5 LUFS", -70.5, std::nullopt},
      {"blocks at -69 LUFS", -69, -69 + 3.0103},
      {"blocks at -30 LUFS", -30, -30 + 3.0103},
  };
  for (const Case& c : cases) {
    const auto mono = measured(tone(2, 1, amplitudeFor(c.blocks), 1000), 1);
    ASSERT_EQ(mono.integrated.has_value(), c.integrated.has_value()) << c.what;
    if (c.integrated) {
      EXPECT_NEAR(*mono.integrated, *c.integrated, 0.1) << c.what;
    }
  }
}

TEST(VideoLoudnessMeter, SilenceAndShortAudio) {
  const auto silent = measured(std::vector<float>(48000, 0), 1);
  EXPECT_FALSE(silent.integrated);
  EXPECT_EQ(silent.peak, -INFINITY);
  const auto brief = measured(tone(0.3, 1, 0.5, 1000), 1);
  EXPECT_FALSE(brief.integrated);
  EXPECT_NEAR(brief.peak, 20 * std::log10(0.5), 0.01);
  // Floats past the last whole frame count for nothing, not even the peak.
  VideoLoudnessMeter meter(2);
  const float samples[] = {0.1f, 0.1f, 0.9f};
  meter.process(samples, 3);
  EXPECT_NEAR(meter.loudness().peak, 20 * std::log10(0.1), 1e-5);
}

}  // namespace
}  // namespace pictavo
