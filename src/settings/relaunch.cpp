#include "settings/relaunch.h"

#include "settings/settings_services.h"

#include <QCoreApplication>
#include <QProcess>

namespace pictavo {

QString relaunchScript() {
  return QStringLiteral(
      "i=0; while [ $i -lt 50 ]; do kill -0 \"$1\" 2>/dev/null || exec \"$0\"; sleep 0.2; i=$((i+1)); done");
}

bool startRelaunchScript(const QString& executable, qint64 pid) {
  return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), relaunchScript(), executable, QString::number(pid)});
}

void relaunchApplication() {
  startRelaunchScript(QCoreApplication::applicationFilePath(), QCoreApplication::applicationPid());
  if (const auto& quit = SettingsServices::shared().requestQuit)
    quit();
  else
    QCoreApplication::quit();
}

}  // namespace pictavo
