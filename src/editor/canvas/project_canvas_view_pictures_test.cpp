// Leaves build/test/editor-canvas.png for people to look at, light above dark: crop mode with a guide caught, a
// selection with its handles, a text being typed in a box and one in the Shadow style, its shadow showing.
#include "app/test_pictures.h"
#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/canvas_test_support.h"
#include "foundation/theme/theme_color.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>

namespace pictavo {
namespace {

using testsupport::Pointer;

// Something like a window: a title bar, a side bar and lines of "text".
QImage sampleCapture() {
  QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 400);
  sky.setColorAt(0, QColor(236, 240, 245));
  sky.setColorAt(1, QColor(210, 220, 232));
  painter.fillRect(image.rect(), sky);
  painter.fillRect(QRect(0, 0, 640, 36), QColor(58, 64, 74));
  painter.fillRect(QRect(0, 36, 150, 364), QColor(225, 229, 235));
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 9; ++i) {
    painter.setBrush(QColor(120, 130, 145));
    painter.drawRoundedRect(QRectF(180, 70 + 34 * i, 200 + (i * 53) % 220, 12), 4, 4);
  }
  painter.setBrush(QColor(70, 140, 220));
  painter.drawRoundedRect(QRectF(20, 60, 110, 24), 6, 6);
  return image;
}

std::unique_ptr<ProjectCanvasView> sampleCanvas() {
  CaptureDocument document = testsupport::documentWith({640, 400}, {640, 400});
  document.basePNG = testsupport::pngBytes(sampleCapture());
  auto canvas = std::make_unique<ProjectCanvasView>(document);
  canvas->beep = [] {};
  canvas->show();
  return canvas;
}

std::vector<QImage> shotsOfTheCanvas() {
  std::vector<QImage> shots;

  auto cropping = sampleCanvas();
  cropping->addSpokenLabel(testsupport::rectangleAt(QRectF(400, 120, 180, 140)), QStringLiteral("Add"));
  cropping->setCropping(true);
  Pointer crop(*cropping);
  crop.press({70, 60});
  crop.move({300, 200});
  crop.move({429, 268});  // near two thirds of the width and of the height
  EXPECT_TRUE(cropping->caughtGuides().x.has_value());
  shots.push_back(cropping->grab().toImage());
  crop.release({429, 268});

  auto selecting = sampleCanvas();
  const AnnotationItem box = testsupport::rectangleAt(QRectF(180, 150, 220, 90));
  AnnotationItem arrow = testsupport::rectangleAt(QRectF(470, 80, -60, 60), AnnotationTool::arrow);
  arrow.color = RgbaColor::fromRgb(0x2F6FDB);
  selecting->addSpokenLabel(box, QStringLiteral("Add"));
  selecting->addSpokenLabel(arrow, QStringLiteral("Add"));
  Pointer(*selecting).click({182, 200});
  EXPECT_EQ(selecting->selectedID(), box.id);
  shots.push_back(selecting->grab().toImage());

  // Typed texts, one in a box and one with the Shadow style's shadow.
  for (const TextStyle style : {TextStyle::block, TextStyle::shadow}) {
    auto typing = sampleCanvas();
    typing->setTool(AnnotationTool::text);
    // A light text, whose contrasting shadow is dark.
    if (style == TextStyle::shadow) typing->applyStyle({.color = QColor(255, 214, 10)});
    typing->applyStyle({.text = style});
    Pointer(*typing).drag({200, 330}, {420, 300});
    for (QChar c : QStringLiteral("Click Save to keep the edits"))
      testsupport::pressKey(*typing->textEditor(), 0, {}, QString(c));
    EXPECT_EQ(typing->textEditor()->item().textStyle, style);
    shots.push_back(typing->grab().toImage());
  }
  return shots;
}

TEST(CanvasPictures, CropSelectionAndTextLightAndDark) {
  std::vector<QImage> sheets;
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    sheets.push_back(testing::sideBySide(shotsOfTheCanvas()));
  }
  QImage picture(sheets[0].width(), sheets[0].height() + 16 + sheets[1].height(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::lightGray);
  QPainter painter(&picture);
  painter.drawImage(0, 0, sheets[0]);
  painter.drawImage(0, sheets[0].height() + 16, sheets[1]);
  painter.end();
  const QString path = testing::picturePath(QStringLiteral("editor-canvas.png"));
  ASSERT_TRUE(picture.save(path)) << path.toStdString();
}

}  // namespace
}  // namespace pictavo
