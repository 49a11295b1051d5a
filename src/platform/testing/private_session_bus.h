#pragma once

#include "platform/testing/kept_environment.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

namespace pictavo::testing {

// A session bus of the test's own, on which the desktop's services (the accessibility bus, a file manager)
// start on demand or are registered by the test. Ending it also puts back the session bus the environment named
// when it was made (the test main's "none"), whoever named this one in it since.
struct PrivateSessionBus {
  // `none`: a bus that starts no service at all, as in a plain window-manager session or a container, where
  // asking for the accessibility bus finds nobody.
  enum class Services { desktop, none };

  QProcess process;
  // Its address; empty when it did not start.
  QString start(Services services = Services::desktop) {
    QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
    if (services == Services::desktop) {
      arguments.prepend(QStringLiteral("--session"));
    } else {
      config_ = std::make_unique<QTemporaryDir>();
      QFile file(config_->filePath(QStringLiteral("bus.conf")));
      if (!config_->isValid() || !file.open(QIODevice::WriteOnly)) return {};
      // Where the desktop's own session bus listens: a test's folders may be too long a name for a socket.
      file.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
      file.close();
      arguments.prepend(QStringLiteral("--config-file=") + file.fileName());
    }
    process.start(QStringLiteral("dbus-daemon"), arguments);
    if (!process.waitForStarted(10'000) || !process.waitForReadyRead(10'000)) return {};
    return QString::fromUtf8(process.readLine()).trimmed();
  }
  // Started and made this process's session bus (DBUS_SESSION_BUS_ADDRESS, which children inherit).
  bool startAsSession(Services services = Services::desktop) {
    const QString address = start(services);
    if (address.isEmpty()) return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return true;
  }
  ~PrivateSessionBus() {
    if (process.state() != QProcess::NotRunning) {
      process.terminate();
      if (!process.waitForFinished(15'000)) process.kill();
    }
  }

 private:
  // Given back after the bus has ended.
  KeptEnvironment keptAddress_{"DBUS_SESSION_BUS_ADDRESS"};
  std::unique_ptr<QTemporaryDir> config_;
};

}  // namespace pictavo::testing
