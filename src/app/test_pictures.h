#pragma once

#include "foundation/widgets/layout/layout_audit.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace pictavo::testing {

// Where window tests leave pictures for people to look at: the build folder the test runs from. The shown
// windows, which the picture is taken of, must draw no text too faint to read.
inline QString picturePath(const QString& name) {
  const QStringList faint = shownWindowsContrastProblems();
  EXPECT_TRUE(faint.isEmpty()) << name.toStdString() << ":\n" << faint.join(u'\n').toStdString();
  QDir folder(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
  while (!folder.exists(QStringLiteral("CMakeCache.txt")) && folder.cdUp()) {
  }
  return folder.filePath(name);
}

// Pixels of `picture` unlike `expected` (both RGB32 once converted) by more than a compositor's rounding: a window
// of ours is thousands of them, an arrow a few hundred.
inline int unlikePixels(const QImage& picture, const QImage& expected) {
  if (picture.size() != expected.size()) return picture.width() * picture.height() + 1;
  const QImage a = picture.convertToFormat(QImage::Format_RGB32);
  const QImage b = expected.convertToFormat(QImage::Format_RGB32);
  int unlike = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      unlike += std::abs(qRed(p[x]) - qRed(q[x])) > 24 || std::abs(qGreen(p[x]) - qGreen(q[x])) > 24 ||
                std::abs(qBlue(p[x]) - qBlue(q[x])) > 24;
    }
  }
  return unlike;
}

// The shots side by side on a grey sheet.
inline QImage sideBySide(const std::vector<QImage>& shots) {
  int width = 0, height = 0;
  for (const QImage& shot : shots) {
    width += shot.width() + 16;
    height = std::max(height, shot.height());
  }
  QImage sheet(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::lightGray);
  QPainter painter(&sheet);
  int x = 0;
  for (const QImage& shot : shots) {
    painter.drawImage(x, 0, shot);
    x += shot.width() + 16;
  }
  return sheet;
}

// The shots one above the other on a grey sheet.
inline QImage stacked(const std::vector<QImage>& shots) {
  int width = 0, height = 0;
  for (const QImage& shot : shots) {
    width = std::max(width, shot.width());
    height += shot.height() + 16;
  }
  QImage sheet(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::lightGray);
  QPainter painter(&sheet);
  int y = 0;
  for (const QImage& shot : shots) {
    painter.drawImage(0, y, shot);
    y += shot.height() + 16;
  }
  return sheet;
}

}  // namespace pictavo::testing
