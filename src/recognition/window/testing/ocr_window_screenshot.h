#pragma once

#include "recognition/capture_recognition_result.h"
#include "recognition/testing/recognition_images.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace pictavo::testing {

inline const QStringList ocrFirstParagraph{QStringLiteral("Quarterly report draft"),
                                           QStringLiteral("Numbers are still moving")};
inline const QStringList ocrSecondParagraph{QStringLiteral("Send comments by Friday"),
                                            QStringLiteral("to the review group")};
inline const QString ocrLink = QStringLiteral("https://example.com/review");

inline QFont ocrScreenshotFont(int pixelSize) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  return font;
}

// What a recogniser finds in lines drawn with their baselines at `baselines`: one block, its box normalised
// to `size` with the origin at the bottom left.
inline RecognizedBlock ocrDrawnBlock(const QStringList& lines, const QFont& font, QPoint first, int step, QSize size) {
  const QFontMetrics metrics(font);
  QRect bounds;
  for (int i = 0; i < int(lines.size()); ++i) {
    bounds |= metrics.boundingRect(lines[i]).translated(first + QPoint(0, i * step));
  }
  const QRectF box(double(bounds.left()) / size.width(), 1 - double(bounds.bottom()) / size.height(),
                   double(bounds.width()) / size.width(), double(bounds.height()) / size.height());
  return {lines.join(QLatin1Char(' ')), box, lines};
}

// A screenshot of two paragraphs with a QR code of a web link beside them (null without the encoder).
inline QImage ocrScreenshot() {
  const QImage code = encodedQRCode(ocrLink, 5);
  if (code.isNull()) return {};
  QImage image(960, 420, QImage::Format_RGB32);
  image.fill(QColor(250, 250, 250));
  QPainter painter(&image);
  painter.setFont(ocrScreenshotFont(24));
  painter.setPen(QColor(20, 20, 20));
  for (int i = 0; i < 2; ++i) painter.drawText(QPoint(40, 80 + i * 36), ocrFirstParagraph[i]);
  for (int i = 0; i < 2; ++i) painter.drawText(QPoint(40, 260 + i * 36), ocrSecondParagraph[i]);
  painter.drawImage(QPoint(960 - code.width() - 40, (420 - code.height()) / 2), code);
  return image;
}

// What the screenshot holds, where it was drawn.
inline CaptureRecognitionResult ocrScreenshotContents() {
  const QSize size(960, 420);
  const QImage code = encodedQRCode(ocrLink, 5);
  const QRectF drawn(960 - code.width() - 40 + 20, (420 - code.height()) / 2 + 20, code.width() - 40, code.height() - 40);
  const QRectF codeBox(drawn.left() / 960, 1 - drawn.bottom() / 420, drawn.width() / 960, drawn.height() / 420);
  return {{ocrDrawnBlock(ocrFirstParagraph, ocrScreenshotFont(24), {40, 80}, 36, size),
           ocrDrawnBlock(ocrSecondParagraph, ocrScreenshotFont(24), {40, 260}, 36, size)},
          {{ocrLink, codeBox}}};
}

// A tall, narrow capture of numbered lines, as a scrolling capture gives.
inline QImage ocrTallCapture() {
  QStringList lines;
  for (int i = 1; i <= 40; ++i) lines << QStringLiteral("Entry %1").arg(i);
  return renderedLines(lines, 20, false, 300, 70);
}

inline CaptureRecognitionResult ocrTallCaptureContents() {
  CaptureRecognitionResult result;
  const QImage image = ocrTallCapture();
  for (int i = 1; i <= 40; ++i) {
    result.blocks.push_back(ocrDrawnBlock({QStringLiteral("Entry %1").arg(i)}, ocrScreenshotFont(20),
                                          {20, 40 + (i - 1) * 70}, 70, image.size()));
  }
  return result;
}

}  // namespace pictavo::testing
