#pragma once

// Guides and steps for the tests of this folder.

#include "capture/store/capture_document.h"
#include "guides/tutorial_document.h"

#include <QImage>
#include <QProcess>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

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

// The directions, in degrees, in which no pixel near the circle of `radius` around `center` has the marker's red:
// none when the inner ring shows whole.
inline std::vector<int> ringGaps(const QImage& image, QPointF center, double radius) {
  std::vector<int> gaps;
  for (int degrees = 0; degrees < 360; degrees += 15) {
    const double angle = degrees * std::numbers::pi / 180;
    const QPoint at = (center + radius * QPointF(std::cos(angle), -std::sin(angle))).toPoint();
    bool red = false;
    for (int dy = -1; dy <= 1 && !red; ++dy)
      for (int dx = -1; dx <= 1 && !red; ++dx) {
        const QPoint p = at + QPoint(dx, dy);
        if (!image.rect().contains(p)) continue;
        const QColor c = image.pixelColor(p);
        red = c.red() - std::max(c.green(), c.blue()) > 100;
      }
    if (!red) gaps.push_back(degrees);
  }
  return gaps;
}

// Clicks whose rings pass the edges of a 200 × 100 point picture (y up): near each edge and a corner.
struct EdgeClick {
  const char* name;
  QPointF point;
};
inline const std::array<EdgeClick, 5> edgeClicks{{{"top", {100, 92}},
                                                  {"bottom", {100, 6}},
                                                  {"left", {5, 50}},
                                                  {"right", {196, 50}},
                                                  {"top-left corner", {4, 95}}}};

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
