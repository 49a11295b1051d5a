#pragma once

// Guides and steps for the tests of this folder.

#include "capture/store/capture_document.h"
#include "guides/tutorial_document.h"

#include <QImage>
#include <QProcess>

#include <array>

namespace pictavo::guidetest {

inline QByteArray pngOf(QSize size, QColor color = QColor(40, 120, 200)) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return *CaptureDocument::pngData(image);
}

// A PNG signature and header chunk declaring `width` × `height`, without pixel data.
inline QByteArray pngHeader(quint32 width, quint32 height) {
  QByteArray chunk("IHDR");
  for (quint32 v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk.append(char((v >> shift) & 0xFF));
  }
  chunk.append("\x08\x06\x00\x00\x00", 5);
  quint32 crc = 0xFFFFFFFF;
  for (char byte : chunk) {
    crc ^= quint8(byte);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFF;
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png.append("\x00\x00\x00\x0d", 4);
  png.append(chunk);
  for (int shift = 24; shift >= 0; shift -= 8) png.append(char((crc >> shift) & 0xFF));
  return png;
}

inline TutorialStep step(const QString& title, QSize pixels = QSize(160, 120), QSizeF logical = QSizeF(80, 60)) {
  TutorialStep made;
  made.title = title;
  made.imagePNG = pngOf(pixels);
  made.logicalSize = logical;
  made.clickPoint = QPointF(logical.width() / 2, logical.height() / 2);
  return made;
}

inline TutorialDocument guide(const QString& title, int steps) {
  TutorialDocument made;
  made.title = title;
  for (int i = 0; i < steps; ++i) {
    made.steps.push_back(step(QStringLiteral("Step %1").arg(i + 1)));
    made.steps.back().sequence = i;
  }
  return made;
}

struct ToolRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

inline ToolRun run(const QString& tool, const QStringList& arguments, const QByteArray& input = {}) {
  QProcess process;
  process.start(tool, arguments);
  if (!process.waitForStarted(60'000)) return {};
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(120'000)) return {};
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

}  // namespace pictavo::guidetest
