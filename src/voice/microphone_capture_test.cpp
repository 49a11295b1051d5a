#include "voice/microphone_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pictavo {
namespace {

std::vector<float> steady(float value, int frames = 1600) { return std::vector<float>(frames, value); }

TEST(MicrophoneCapture, LevelIsLinearInDecibelsFromMinus60) {
  const std::vector<std::pair<std::vector<float>, double>> rows{
      {steady(0), 0},
      {steady(0.001f), 0},
      {steady(0.1f), 2.0 / 3},
      {steady(1), 1},
      {{1, -1, 1, -1}, 1},  // a full-scale square wave
      {{}, 0},
  };
  for (const auto& [samples, level] : rows) EXPECT_NEAR(MicrophoneCapture::level(samples), level, 1e-4);
}

TEST(MicrophoneCapture, SamplesBecomeSixteenBitsClipped) {
  EXPECT_EQ(MicrophoneCapture::samples(std::vector<float>{0, 0.5f, -1, 1.5f, -2}),
            (std::vector<std::int16_t>{0, 16384, -32767, 32767, -32767}));
}

}  // namespace
}  // namespace pictavo
