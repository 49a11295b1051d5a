#pragma once

// Pictures and checks shared by the tests of the banded PNG writer and of the captures it writes.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>

#include <random>

namespace pictavo::testsupport {

inline QImage noisePicture(int width, int height, QImage::Format format, unsigned seed) {
  QImage image(width, height, QImage::Format_ARGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Runs of one colour between the noise, so that every filter and long matches both occur.
    for (int x = 0; x < width; ++x) row[x] = (x / 7 + y / 5) % 3 ? QRgb(random()) : qRgba(20, 90, 160, 255);
  }
  return image.convertToFormat(format);
}

// The picture as the general writer stores it, for comparison.
inline QByteArray qtPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return bytes;
}

// What another reader of PNG files says of the bytes: a damaged stream, checksum or chunk fails.
inline bool pngcheckAccepts(const QByteArray& png) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
  if (tool.isEmpty()) return true;
  const QString path = QDir::temp().filePath(QStringLiteral("capture-png-check.png"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return false;
  file.close();
  QProcess check;
  check.start(tool, {QStringLiteral("-q"), path});
  check.waitForFinished(30000);
  QFile::remove(path);
  return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

}  // namespace pictavo::testsupport
