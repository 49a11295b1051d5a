#pragma once

// Running FFmpeg's own tools as the peer the export's media is checked against.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace pictavo::exporttest {

struct ToolRun {
  int exitCode = -1;
  QString out;
  QString err;
};

inline ToolRun runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(120000)) return {};
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

inline QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

inline ToolRun ffmpeg(QStringList arguments) {
  arguments.prepend(QStringLiteral("error"));
  arguments.prepend(QStringLiteral("-v"));
  arguments.prepend(QStringLiteral("-y"));
  return runTool(QStringLiteral("ffmpeg"), arguments);
}

}  // namespace pictavo::exporttest
