#include "recording/interface/microphone_level_monitor.h"

#include "recording/interface/recording_access.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

std::vector<float> sine(double amplitude, int count = 4800) {
  std::vector<float> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) samples[std::size_t(i)] = float(amplitude * std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
  return samples;
}

TEST(MicrophoneLevelMonitorTest, LevelOfABuffer) {
  EXPECT_NEAR(MicrophoneLevelMonitor::bufferLevel(sine(1.0)), 0.94, 0.005) << "full-scale sine, about -3 dBFS";
  EXPECT_EQ(MicrophoneLevelMonitor::bufferLevel(sine(0.001)), 0) << "-63 dBFS reads nothing";
  EXPECT_EQ(MicrophoneLevelMonitor::bufferLevel(std::vector<float>(480, 0.0f)), 0);
  EXPECT_EQ(MicrophoneLevelMonitor::bufferLevel(std::vector<float>(480, NAN)), 0);
  EXPECT_EQ(MicrophoneLevelMonitor::bufferLevel(std::vector<float>(480, 4.0f)), 1) << "clipped";
}

TEST(MicrophoneLevelMonitorTest, SilenceDecaysByAFifthPerBuffer) {
  auto monitor = MicrophoneLevelMonitor::detachedForTesting();
  monitor->consume(sine(1.0));
  const float loud = monitor->level();
  const std::vector<float> silence(480, 0.0f);
  monitor->consume(silence);
  EXPECT_FLOAT_EQ(monitor->level(), loud * 0.8f);
  monitor->consume(silence);
  EXPECT_FLOAT_EQ(monitor->level(), loud * 0.8f * 0.8f);
  monitor->consume(sine(1.0));
  EXPECT_FLOAT_EQ(monitor->level(), loud) << "a louder buffer rises at once";
  monitor->consume({});
  EXPECT_FLOAT_EQ(monitor->level(), loud) << "an empty buffer is skipped";
}

TEST(MicrophoneLevelMonitorTest, NoMonitorWhenDevicesMayNotOpenOrAccessIsMissing) {
  RecordingAccess::opensDevices() = false;
  EXPECT_EQ(MicrophoneLevelMonitor::make(QStringLiteral("@DEFAULT_SOURCE@")), nullptr);
  RecordingAccess::opensDevices() = true;
  const auto saved = RecordingAccess::authorizationStatus();
  RecordingAccess::authorizationStatus() = [](RecordingAccess::MediaType) { return RecordingAccess::Status::denied; };
  EXPECT_EQ(MicrophoneLevelMonitor::make(QStringLiteral("@DEFAULT_SOURCE@")), nullptr);
  RecordingAccess::authorizationStatus() = saved;
}

}  // namespace
}  // namespace pictavo
