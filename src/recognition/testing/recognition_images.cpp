#include "recognition/testing/recognition_images.h"

#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace pictavo::testing {

QImage renderedLines(const QStringList& lines, int pixelSize, bool dark, int width, int lineSpacing) {
  const int step = lineSpacing > 0 ? lineSpacing : pixelSize * 2;
  QImage image(width, step * int(lines.size()) + pixelSize * 2, QImage::Format_RGB32);
  image.fill(dark ? QColor(30, 30, 32) : QColor(250, 250, 250));
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  painter.setFont(font);
  painter.setPen(dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
  for (qsizetype i = 0; i < lines.size(); ++i) painter.drawText(QPoint(pixelSize, pixelSize * 2 + int(i) * step), lines[i]);
  painter.end();
  return image;
}

QImage encodedQRCode(const QString& payload, int module) {
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("code.png"));
  QProcess encoder;
  encoder.start(QStringLiteral("qrencode"),
                {QStringLiteral("-o"), file, QStringLiteral("-s"), QString::number(module), QStringLiteral("-m"),
                 QStringLiteral("4"), payload});
  if (!encoder.waitForFinished(10000) || encoder.exitCode() != 0) return {};
  return QImage(file).convertToFormat(QImage::Format_RGB32);
}

QImage placed(const QImage& code, QSize size, QPoint at) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.drawImage(at, code);
  painter.end();
  return image;
}

}  // namespace pictavo::testing
