#include "recognition/vision_text_recognizer.h"

#include "annotate/smart_highlighter.h"

#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// The real recogniser finds a line of printed text where it was drawn.
TEST(SmartHighlighter, TesseractFindsPrintedText) {
  QImage image(600, 160, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(40, 100), QStringLiteral("Hello there world"));
  }
  VisionTextRecognizer recognizer;
  const auto found = SmartHighlighter::lines(image, {600, 160}, QRectF(100, 70, 200, 10), recognizer);
  ASSERT_FALSE(found.empty());
  // Glyphs sit between rows 70 and 100 from the top: y-up 60 to 90.
  EXPECT_LT(found[0].rect.top(), 75);
  EXPECT_GT(found[0].rect.bottom(), 80);
  EXPECT_GE(found[0].words.size(), 3u);
}

}  // namespace
}  // namespace pictavo
