#include "media/export/video_edit_composition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pictavo {
namespace {

using Composition = VideoEditComposition;
constexpr std::int64_t tick = Composition::ticksPerSecond;

VideoTimeMap mapOf(std::vector<VideoSourceRange> parts, std::vector<double> rates) {
  VideoTimeMap map;
  map.parts = std::move(parts);
  map.rates = std::move(rates);
  double end = 0;
  for (std::size_t i = 0; i < std::min(map.parts.size(), map.rates.size()); ++i) {
    end += (map.parts[i].upper - map.parts[i].lower) / map.rates[i];
    map.outputEnds.push_back(end);
  }
  map.duration = end;
  return map;
}

Composition::Inputs twoTracks() {
  return {true, {RecordingAudioRole::microphone, RecordingAudioRole::systemAudio}, nullptr, std::nullopt, std::nullopt};
}

TEST(VideoEditComposition, KeptPartsLieEndToEnd) {
  VideoEdit edit;
  edit.cuts.push_back(VideoCut{QUuid::createUuid(), 4, 6});
  const auto made = Composition::make(twoTracks(), VideoTimeMap(edit, 10));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->length, 8 * tick);
  ASSERT_EQ(made->video.size(), 2u);
  EXPECT_EQ(made->video[1], (Composition::Segment{4 * tick, 4 * tick, 6 * tick, 4 * tick}));
  for (const auto& track : made->audio) EXPECT_EQ(track.segments, made->video);  // sound follows the picture
  EXPECT_NEAR(*made->sourceTime(4.5), 6.5, 1e-9);
  EXPECT_FALSE(made->sourceTime(8));
}

TEST(VideoEditComposition, SpedUpPartsAreShorterAndSilent) {
  const auto made = Composition::make(twoTracks(), mapOf({{0, 4}, {4, 6}}, {2.0, 1.0000001}));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->video[0].outputLength, 2 * tick);
  EXPECT_NEAR(made->video[0].rate(), 2, 1e-12);
  EXPECT_NEAR(*made->sourceTime(1), 2, 1e-9);
  // Even a hair above 1 counts as sped up: no sound anywhere.
  for (const auto& track : made->audio) EXPECT_TRUE(track.segments.empty());
  // More rates than parts lays down only the parts.
  EXPECT_EQ(Composition::make(twoTracks(), mapOf({{0, 4}}, {1, 1, 1}))->video.size(), 1u);
}

TEST(VideoEditComposition, MutedRolesStayOut) {
  auto inputs = twoTracks();
  inputs.includes = [](RecordingAudioRole role) { return role == RecordingAudioRole::systemAudio; };
  const auto made = Composition::make(inputs, mapOf({{0, 4}}, {1}));
  ASSERT_EQ(made->audio.size(), 1u);
  EXPECT_EQ(made->audio[0].sourceTrack, 1);
  auto none = twoTracks();
  none.hasVideo = false;
  EXPECT_EQ(Composition::make(none, mapOf({{0, 4}}, {1})).error(), VideoExportError::noVideo());
}

TEST(VideoEditComposition, ClicksThatFitGetASound) {
  auto inputs = twoTracks();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 40 ms sound: the click 10 ms after another, one in the cut, a NaN and one too near the end get none.
  inputs.clicks = std::pair<std::int64_t, std::vector<double>>{1920, {1.0, 1.01, 5.0, nan, 2.5, 9.99}};
  const auto made = Composition::make(inputs, mapOf({{0, 4}, {6, 10}}, {1, 1}));
  ASSERT_TRUE(made->clicks);
  EXPECT_EQ(made->clicks->starts, (std::vector<std::int64_t>{tick, std::int64_t(2.5 * tick)}));
  inputs.clicks->second = {5.0};
  EXPECT_FALSE(Composition::make(inputs, mapOf({{0, 4}, {6, 10}}, {1, 1}))->clicks);
}

TEST(VideoEditComposition, CameraFootageFromItsFirstFrame) {
  auto inputs = twoTracks();
  inputs.camera = std::pair(2.0, 30.0);
  const auto made = Composition::make(inputs, mapOf({{0, 5}, {8, 9}}, {1, 1}));
  ASSERT_TRUE(made->camera);
  EXPECT_EQ(made->camera->front(), (Composition::Segment{2 * tick, 3 * tick, 0, 3 * tick}));
  EXPECT_FALSE(made->cameraTime(1.5));
  EXPECT_NEAR(*made->cameraTime(2.5), 0.5, 1e-9);
  EXPECT_NEAR(*made->cameraTime(5.5), 6.5, 1e-9);
  inputs.camera = std::pair(20.0, 5.0);  // meets no kept part
  EXPECT_FALSE(Composition::make(inputs, mapOf({{0, 5}}, {1}))->camera);
}

TEST(VideoEditComposition, AudioMixGains) {
  const auto made = Composition::make(twoTracks(), mapOf({{0, 4}}, {1}));
  struct Row {
    double gain;
    float volume;
    std::optional<float> tap;
  };
  const Row rows[] = {{1.5, 1, 1.5f}, {1.0005, 1, {}}, {1.001, 1, {}}, {0.5, 0.5f, {}},
                      {-1, 0, {}},   {std::numeric_limits<double>::quiet_NaN(), 0, {}}};
  for (const Row& row : rows) {
    const auto mix = made->audioMix([&](RecordingAudioRole) { return row.gain; });
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->front().volume, row.volume) << row.gain;
    EXPECT_EQ(mix->front().tap.has_value(), row.tap.has_value()) << row.gain;
    if (row.tap) { EXPECT_EQ(mix->front().tap->gain(), *row.tap); }
  }
  auto silent = twoTracks();
  silent.audioRoles.clear();
  EXPECT_FALSE(Composition::make(silent, mapOf({{0, 4}}, {1}))->audioMix([](RecordingAudioRole) { return 1.0; }));
}

TEST(VideoEditComposition, FrameRateBounds) {
  for (auto [asked, given] : {std::pair{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {60, 60}, {240, 120}})
    EXPECT_EQ(Composition::frameRate(asked), given) << asked;
}

}  // namespace
}  // namespace pictavo
