#include "pins/screen_color_picker.h"

#include "capture/engine/capture_platform.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/fake_display_server.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QColorSpace>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>

namespace pictavo {
namespace {

QWidget* samplerWindow() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QStringLiteral("colorSampler.window") && top->isVisible()) return top;
  return nullptr;
}

// Notes on which thread each grab ran.
class ThreadNotingServer final : public display::FakeDisplayServer {
 public:
  std::atomic<int> onMain = 0, elsewhere = 0;
  std::optional<QImage> grabScreen(const QRect& area, const std::vector<std::uint32_t>& leftOut, bool showsCursor,
                                   display::BareDesktop bare) override {
    ++(MainQueue::isMainThread() ? onMain : elsewhere);
    return FakeDisplayServer::grabScreen(area, leftOut, showsCursor, bare);
  }
};

// Grabbing the screens waits on the display server: never on the interface thread. A pick cancelled before its
// pictures arrive shows nothing.
TEST(ScreenColorPickerTest, TheScreensAreGrabbedOffTheInterfaceThread) {
  auto server = std::make_shared<ThreadNotingServer>();
  server->setBackground(QColor(0x12, 0x34, 0x56));
  CapturePlatform::install(server);
  std::optional<std::optional<QColor>> picked;
  ScreenColorPicker::pick([&](std::optional<QColor> color) { picked = color; });
  QWidget* window = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    window = samplerWindow();
    return window != nullptr;
  }));
  EXPECT_EQ(server->onMain, 0);
  EXPECT_EQ(server->elsewhere, int(QGuiApplication::screens().size()));
  const QPoint middle = window->rect().center();
  QMouseEvent click(QEvent::MouseButtonPress, middle, window->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(window, &click);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(*picked, QColor(0x12, 0x34, 0x56));

  ScreenColorPicker::pick([](std::optional<QColor>) {});
  ScreenColorPicker::cancel();
  processEventsUntil([&] { return server->elsewhere == 2 * int(QGuiApplication::screens().size()); });
  QCoreApplication::processEvents();
  EXPECT_EQ(samplerWindow(), nullptr);
  EXPECT_FALSE(ScreenColorPicker::isActive());
  CapturePlatform::install(nullptr);
}

TEST(ScreenColorPickerTest, EscapeCancelsOnceAndLeavesNoPickerBehind) {
  int calls = 0;
  std::optional<QColor> answer = QColor(Qt::red);
  ScreenColorPicker::pick([&](std::optional<QColor> color) {
    ++calls;
    answer = color;
  });
  ASSERT_TRUE(ScreenColorPicker::isActive());
  QWidget* window = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    window = samplerWindow();
    return window != nullptr;
  }));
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
