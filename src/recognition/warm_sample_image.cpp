#include "recognition/capture_recognition.h"

#include "foundation/theme/theme.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>

namespace pictavo {

std::vector<QImage> CaptureRecognition::warmSampleImages(const QStringList& texts) {
  // Text needs fonts, which only a GUI application has.
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!application) return {};
  std::vector<QImage> images;
  for (const QString& text : texts) {
    QImage image(800, 80, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) continue;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(2, 2);
    painter.setFont(Theme::font(15));
    painter.setPen(QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    // (12, 12) from the bottom in the unflipped drawing: the baseline sits 12 units above the lower edge.
    painter.drawText(QPointF(12, 40 - 12), text);
    painter.end();
    images.push_back(image);
  }
  // Each thread keeps the font engines it used, and with them their faces, until it ends; this one lives on
  // and draws no text again.
  if (QThread::currentThread() != application->thread()) QFont::cleanup();
  return images;
}

}  // namespace pictavo
