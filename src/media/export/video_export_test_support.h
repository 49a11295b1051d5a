#pragma once

// Running FFmpeg's own tools as the peer the export's media is checked against.

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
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

// Mean difference of two pictures' colour channels, in levels (255 when their sizes differ).
inline double meanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 255;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

}  // namespace pictavo::exporttest
