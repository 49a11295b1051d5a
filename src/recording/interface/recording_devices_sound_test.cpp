#include "capture/engine/recording/pulse_audio_capture.h"
#include "recording/interface/recording_devices.h"

#include <QElapsedTimer>
#include <QProcess>

#include <thread>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A sound server of the test's own (the test main gives each test a private runtime folder) with one output
// and one input: the output's monitor must not be offered as a microphone.
class DevicesSoundServer {
 public:
  DevicesSoundServer() {
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(QStringLiteral("pulseaudio"),
                  {"--daemonize=no", "-n", "--exit-idle-time=-1", "--log-target=stderr",
                   "--load=module-null-sink sink_name=speakers", "--load=module-null-source source_name=desk_mic",
                   "--load=module-native-protocol-unix"});
    if (!server_.waitForStarted(5000)) return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000 && server_.state() == QProcess::Running) {
      if (PulseAudioCapture::hasSource(QStringLiteral("desk_mic"))) {
        ready_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~DevicesSoundServer() {
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(5000);
  }
  bool ready() const { return ready_; }
  QString log() { return QString::fromUtf8(server_.readAll()); }

 private:
  QProcess server_;
  bool ready_ = false;
};

TEST(RecordingDevicesSoundTest, MicrophonesAreTheServersInputsWithoutMonitors) {
  DevicesSoundServer server;
  if (!server.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << server.log().toStdString();
  const auto microphones = RecordingDevices::microphones();
  ASSERT_EQ(microphones.size(), 1u);
  EXPECT_EQ(microphones[0].id, "desk_mic");
  EXPECT_FALSE(microphones[0].name.isEmpty());
}

}  // namespace
}  // namespace pictavo
