#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>

namespace pictavo::testsupport {

// The built `Pictavo` executable, found above the running test executable in the build tree; empty when
// it is not built.
inline QString builtApplication() {
  QDir folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
  for (int up = 0; up < 5; ++up) {
    const QFileInfo candidate(folder.filePath(QStringLiteral("Pictavo")));
    if (candidate.isFile() && candidate.isExecutable()) return candidate.filePath();
    if (!folder.cdUp()) break;
  }
  return {};
}

// Polls `condition` every 100 ms until it holds or `limit` has passed; its last answer.
inline bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    QThread::msleep(100);
  }
  return condition();
}

// A visible window on the display whose name is exactly `name`, as another program finds it.
inline bool windowNamed(const QString& name) {
  QProcess search;
  search.start(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QLatin1Char('^') + name + QLatin1Char('$')});
  return search.waitForFinished(10'000) && search.exitStatus() == QProcess::NormalExit && search.exitCode() == 0 &&
         !search.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace pictavo::testsupport
