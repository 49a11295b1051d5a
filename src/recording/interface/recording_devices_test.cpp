#include "recording/interface/recording_devices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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

// Every listing is announced on the main thread, also one nobody waits for, and before its askers hear of it.
TEST(RecordingDevicesTest, EveryListingIsAnnouncedOnTheMainThreadBeforeItsAskers) {
  RecordingDevices::resetForTesting();
  RecordingDevices::lister() = [] { return RecordingDevices::Snapshot{{{"mic", "Mic"}}, {}}; };
  std::vector<QString> heard;
  RecordingDevices::onListed() = [&] {
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
    heard.push_back(QStringLiteral("listed %1").arg(RecordingDevices::snapshot()->microphones.size()));
  };
  RecordingDevices::refresh();
  QElapsedTimer timer;
  timer.start();
  while (heard.empty() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  RecordingDevices::refresh([&](const RecordingDevices::Snapshot&) { heard.push_back(QStringLiteral("asker")); });
  while (heard.size() < 3 && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(heard, (std::vector<QString>{"listed 1", "listed 1", "asker"}));
  RecordingDevices::onListed() = nullptr;
  RecordingDevices::lister() = nullptr;
  RecordingDevices::resetForTesting();
}

TEST(RecordingDevicesTest, TheMenuModelNumbersRepeatsAndKeepsAChosenDeviceThatIsGone) {
  using RecordingDevices::Device;
  using Ids = std::vector<std::optional<QString>>;
  const QString none = QStringLiteral("Default Camera");
  struct Case {
    const char* name;
    std::vector<Device> devices;
    std::optional<QString> selected;
    QStringList titles;
    Ids ids;
    int index;
  };
  const Device a{QStringLiteral("a"), QStringLiteral("USB Cam")};
  const Device b{QStringLiteral("b"), QStringLiteral("USB Cam")};
  const Device c{QStringLiteral("c"), none};
  const Case cases[] = {
      {"nothing chosen", {a}, std::nullopt, {none, QStringLiteral("USB Cam")}, Ids{std::nullopt, QStringLiteral("a")}, 0},
      {"repeated names and the first title", {a, b, c}, QStringLiteral("b"),
       {none, QStringLiteral("USB Cam"), QStringLiteral("USB Cam (2)"), QStringLiteral("Default Camera (2)")},
       Ids{std::nullopt, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 2},
      {"a chosen device that is gone", {a}, QStringLiteral("z"),
       {none, QStringLiteral("USB Cam"), QStringLiteral("Unavailable device")},
       Ids{std::nullopt, QStringLiteral("a"), QStringLiteral("z")}, 2},
  };
  for (const Case& c : cases) {
    const RecordingDevices::Menu menu = RecordingDevices::menu(c.devices, none, c.selected);
    EXPECT_EQ(menu.titles, c.titles) << c.name;
    EXPECT_EQ(menu.ids, c.ids) << c.name;
    EXPECT_EQ(menu.selected, c.index) << c.name;
  }
}

}  // namespace
}  // namespace pictavo
