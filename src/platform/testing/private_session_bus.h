#pragma once

#include <QProcess>
#include <QString>
#include <QtGlobal>

namespace pictavo::testing {

// A session bus of the test's own, on which the desktop's services (the accessibility bus, a file manager)
// start on demand or are registered by the test. Ending it also leaves the test's own environment without it.
struct PrivateSessionBus {
  QProcess process;
  // Its address; empty when it did not start.
  QString start() {
    process.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!process.waitForStarted(10'000) || !process.waitForReadyRead(10'000)) return {};
    return QString::fromUtf8(process.readLine()).trimmed();
  }
  ~PrivateSessionBus() {
    if (process.state() != QProcess::NotRunning) {
      process.terminate();
      if (!process.waitForFinished(15'000)) process.kill();
    }
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
};

}  // namespace pictavo::testing
