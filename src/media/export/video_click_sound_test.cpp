#include "media/export/video_click_sound.h"

#include "media/export/video_export_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace pictavo {
namespace {

TEST(VideoClickSound, SynthesisIsFixed) {
  const auto samples = VideoClickSound::synthesize();
  ASSERT_EQ(samples.size(), 1920u);
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  EXPECT_FLOAT_EQ(peak, 0.5f);
  EXPECT_LT(std::abs(samples.back()), 0.01f);
  EXPECT_NE(samples.front(), 0);  // the noise term alone
  EXPECT_EQ(samples, VideoClickSound::synthesize());
}

TEST(VideoClickSound, FileReadsAsOneChannelOfFloatAtFortyEightKilohertz) {
  QTemporaryDir home;
  const auto file = VideoClickSound::makeFile(home.filePath(QStringLiteral("Sounds")).toStdString());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->filename(), "Pictavo Click 1.caf");
  const auto probe = exporttest::runTool(
      QStringLiteral("ffprobe"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
       QStringLiteral("stream=channels,sample_rate,codec_name"), QStringLiteral("-count_packets"),
       QStringLiteral("-show_entries"), QStringLiteral("stream=duration_ts"), QStringLiteral("-of"),
       QStringLiteral("default=noprint_wrappers=1"), QString::fromStdString(file->string())});
  EXPECT_TRUE(probe.out.contains(QStringLiteral("codec_name=pcm_f32"))) << probe.out.toStdString();
  EXPECT_TRUE(probe.out.contains(QStringLiteral("sample_rate=48000")));
  EXPECT_TRUE(probe.out.contains(QStringLiteral("channels=1")));
  EXPECT_TRUE(probe.out.contains(QStringLiteral("duration_ts=1920"))) << probe.out.toStdString();
  const auto track = VideoClickSound::load(file);
  ASSERT_TRUE(track);
  EXPECT_EQ(track->samples, VideoClickSound::synthesize());
}

TEST(VideoClickSound, AFilePlantedThroughALinkIsRefused) {
  QTemporaryDir home;
  const std::filesystem::path folder = home.filePath(QStringLiteral("Sounds")).toStdString();
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  const auto elsewhere = std::filesystem::path(home.path().toStdString()) / "planted.caf";
  std::ofstream(elsewhere) << "not a click";
  std::filesystem::create_symlink(elsewhere, folder / "Pictavo Click 1.caf");
  EXPECT_FALSE(VideoClickSound::makeFile(folder));
  // A folder of ours that others could write into is closed first.
  const std::filesystem::path open = home.filePath(QStringLiteral("Open")).toStdString();
  std::filesystem::create_directories(open);
  std::filesystem::permissions(open, std::filesystem::perms::all);
  ASSERT_TRUE(VideoClickSound::makeFile(open));
  EXPECT_EQ(std::filesystem::status(open).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST(VideoClickSound, AnExistingFileIsReused) {
  QTemporaryDir home;
  const std::filesystem::path folder = home.filePath(QStringLiteral("Sounds")).toStdString();
  const auto first = VideoClickSound::makeFile(folder);
  ASSERT_TRUE(first);
  const auto stamp = std::filesystem::last_write_time(*first);
  EXPECT_EQ(VideoClickSound::makeFile(folder), first);
  EXPECT_EQ(std::filesystem::last_write_time(*first), stamp);
}

}  // namespace
}  // namespace pictavo
