#pragma once

// Helpers shared by the document and store tests.

#include "capture/store/capture_document.h"

#include <QBuffer>
#include <QImage>

namespace pictavo::testsupport {

// Just a PNG signature and header: enough for every check that must not decode the picture.
inline QByteArray pngHeaderOnly(quint32 width, quint32 height) {
  QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
  bytes.append("\0\0\0\x0dIHDR", 8);
  for (quint32 v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((v >> shift) & 0xFF));
  bytes.append("\x08\x06\0\0\0", 5);
  bytes.append("\0\0\0\0", 4);
  return bytes;
}

// A picture whose every pixel tells where it is: red = x, green = y (modulo 256).
inline QImage coordinateImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = qRgba(x % 256, y % 256, 7, 255);
  }
  return image;
}

inline QByteArray pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A valid document over the picture `png`, shown at `logical` points.
inline CaptureDocument documentOver(const QByteArray& png, QSizeF logical) {
  CaptureDocument document;
  document.id = QUuid::createUuid();
  document.createdAt = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000, Qt::UTC);
  document.title = QStringLiteral("Screenshot");
  document.basePNG = png;
  document.logicalSize = logical;
  document.kind = CaptureKind::area;
  return document;
}

// A valid document over a real picture of `pixels` shown at `logical` points.
inline CaptureDocument documentWith(QSize pixels, QSizeF logical) {
  return documentOver(pngBytes(coordinateImage(pixels.width(), pixels.height())), logical);
}

}  // namespace pictavo::testsupport
