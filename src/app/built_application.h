#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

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

}  // namespace pictavo::testsupport
