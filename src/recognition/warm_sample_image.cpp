#include "recognition/capture_recognition.h"

#include "foundation/theme/theme.h"

#include <QGuiApplication>
#include <QPainter>

namespace pictavo {

QImage CaptureRecognition::warmSampleImage(const QString& text) {
  // Text needs fonts, which only a GUI application has.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  QImage image(800, 80, QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.scale(2, 2);
  painter.setFont(Theme::font(15));
  painter.setPen(QColor::fromRgbF(0.1f, 0.1f, 0.1f));
  // (12, 12) from the bottom in the unflipped drawing: the baseline sits 12 units above the lower edge.
  painter.drawText(QPointF(12, 40 - 12), text);
  painter.end();
  return image;
}

}  // namespace pictavo
