#include "recording/interface/recording_devices.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using RecordingDevices::Device;

TEST(RecordingDevicesTest, MicrophoneTitle) {
  const std::vector<Device> devices{{"alsa_input.usb", "USB Microphone"}};
  EXPECT_EQ(microphoneTitle(std::nullopt, devices), "No Microphone");
  EXPECT_EQ(microphoneTitle(QStringLiteral("alsa_input.usb"), devices), "USB Microphone");
  EXPECT_EQ(microphoneTitle(QStringLiteral("gone"), devices), "Microphone Not Connected");
  EXPECT_EQ(microphoneTitle(QString(), {}), "Microphone Not Connected");
}

// A sound server that stalls must not hold the interface: listing runs elsewhere and the old snapshot
// stays readable meanwhile.
TEST(RecordingDevicesTest, ListsOffTheMainThreadAndKeepsTheLastSnapshotMeanwhile) {
  RecordingDevices::resetForTesting();
  std::atomic<bool> release{false};
  std::thread::id listedOn;
  const auto mainThread = std::this_thread::get_id();
  RecordingDevices::lister() = [&] {
    listedOn = std::this_thread::get_id();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return RecordingDevices::Snapshot{{{"mic", "Mic"}}, {{"/dev/video0", "Cam"}}};
  };
  int answers = 0;
  RecordingDevices::refresh([&](const RecordingDevices::Snapshot& s) {
    EXPECT_EQ(s.microphones.size(), 1u);
    ++answers;
  });
  RecordingDevices::refresh([&](const RecordingDevices::Snapshot&) { ++answers; });
  EXPECT_EQ(RecordingDevices::snapshot(), std::nullopt) << "returned while the listing stalls";
  release = true;
  QElapsedTimer timer;
  timer.start();
  while (answers < 2 && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(answers, 2) << "both askers share the one listing";
  EXPECT_NE(listedOn, mainThread);
  ASSERT_TRUE(RecordingDevices::snapshot());
  EXPECT_EQ(RecordingDevices::snapshot()->cameras.front().name, "Cam");
}

}  // namespace
}  // namespace pictavo
