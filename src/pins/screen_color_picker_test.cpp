#include "pins/screen_color_picker.h"

#include <QApplication>
#include <QColorSpace>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(ScreenColorPickerTest, EscapeCancelsOnceAndLeavesNoPickerBehind) {
  int calls = 0;
  std::optional<QColor> answer = QColor(Qt::red);
  ScreenColorPicker::pick([&](std::optional<QColor> color) {
    ++calls;
    answer = color;
  });
  ASSERT_TRUE(ScreenColorPicker::isActive());
  QWidget* window = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QStringLiteral("colorSampler.window") && top->isVisible()) window = top;
  ASSERT_NE(window, nullptr);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(window, &escape);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(answer);
  EXPECT_FALSE(ScreenColorPicker::isActive());
  QApplication::sendEvent(window, &escape);
  EXPECT_EQ(calls, 1);
}

TEST(ScreenColorPickerTest, ASecondPickCancelsTheFirst) {
  std::vector<std::optional<QColor>> first;
  ScreenColorPicker::pick([&](std::optional<QColor> color) { first.push_back(color); });
  ScreenColorPicker::pick([](std::optional<QColor>) {});
  EXPECT_EQ(first.size(), 1u);
  ScreenColorPicker::cancel();
  EXPECT_FALSE(ScreenColorPicker::isActive());
}

TEST(ScreenColorPickerTest, AWideGamutPictureGivesItsColourInSRGB) {
  // sRGB's pure red written in Display P3's numbers.
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(QColor(234, 51, 35));
  picture.setColorSpace(QColorSpace::DisplayP3);
  const std::optional<QColor> red = ScreenColorPicker::colorAt(picture, QPoint(1, 1));
  ASSERT_TRUE(red);
  EXPECT_GE(red->red(), 250);
  EXPECT_LE(red->green(), 8);
  EXPECT_LE(red->blue(), 8);
  picture.setColorSpace(QColorSpace::SRgb);
  picture.setPixelColor(2, 2, QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(ScreenColorPicker::colorAt(picture, QPoint(2, 2)), QColor(0x12, 0x34, 0x56));
  EXPECT_FALSE(ScreenColorPicker::colorAt(picture, QPoint(4, 0)));
}

}  // namespace
}  // namespace pictavo
