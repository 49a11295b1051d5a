#pragma once

// A sound server of the test's own: PulseAudio on the test's private runtime folder
// (which the started application inherits), whose only device is the null sink "test". A tone played into
// the sink reaches its monitor, the source a recording's system audio reads.

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

namespace pictavo::testing {

class PrivateSoundServer {
 public:
  // `modules`: further modules to load, such as "module-null-source source_name=microphone" for an input.
  explicit PrivateSoundServer(const QStringList& modules = {}) {
    server_.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--log-target=stderr"), QStringLiteral("--load=module-null-sink sink_name=test"),
                          QStringLiteral("--load=module-native-protocol-unix")};
    for (const QString& module : modules) arguments << QStringLiteral("--load=") + module;
    server_.start(QStringLiteral("pulseaudio"), arguments);
    if (!server_.waitForStarted(5000)) return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000 && server_.state() == QProcess::Running) {
      if (answers()) {
        ready_ = true;
        break;
      }
      QThread::msleep(50);
    }
  }
  ~PrivateSoundServer() {
    stopTone();
    stop(server_);
  }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  bool ready() const { return ready_; }
  QString log() { return QString::fromUtf8(server_.readAll()); }
  // The server dies as on a crash: no goodbye to its clients.
  void kill() {
    server_.kill();
    server_.waitForFinished(5000);
  }

  // A 440 Hz tone into the sink, in real time, until `stopTone` or the end of the test. The player keeps
  // `bufferMs` queued, which is how long after the sink's monitor hands the sound over it is heard.
  bool startTone(int bufferMs = 50) {
    tone_.setProcessChannelMode(QProcess::MergedChannels);
    tone_.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                 QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=440:sample_rate=48000"), QStringLiteral("-f"), QStringLiteral("pulse"),
                 QStringLiteral("-buffer_duration"), QString::number(bufferMs), QStringLiteral("-device"),
                 QStringLiteral("test"), QStringLiteral("tone")});
    return tone_.waitForStarted(5000);
  }
  void stopTone() { stop(tone_); }

 private:
  static bool answers() {
    QProcess info;
    info.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    return info.waitForFinished(3000) && info.exitCode() == 0 && info.readAllStandardOutput().contains("test");
  }
  static void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished(5000);
    }
  }

  QProcess server_;
  QProcess tone_;
  bool ready_ = false;
};

}  // namespace pictavo::testing
