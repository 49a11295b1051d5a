#include "capture/engine/screen_capture_manager.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/screen_info.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

// In a Wayland session the capture service goes through the desktop portal: the picture of the screen is
// what the desktop shows, pixel for pixel, and nothing that needs a window list pretends to work.
TEST(ScreenCaptureManagerWaylandTest, ScreenPictureIsTheWallpaperAsTheDesktopShowsIt) {
  const char* wallpaper = std::getenv("PICTAVO_TEST_WALLPAPER");
  ASSERT_NE(wallpaper, nullptr);
  const QImage expected = QImage(QString::fromLocal8Bit(wallpaper)).convertToFormat(QImage::Format_RGB32);

  display::DisplayServer* server = CapturePlatform::displayServer();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->capabilities(), display::DisplayCapabilities{});

  const std::vector<ScreenInfo> screens = ScreenInfo::all();
  ASSERT_EQ(screens.size(), 1u);
  std::optional<ScreenCaptureManager::ScreenResult> result;
  ScreenCaptureManager::shared().captureScreen(screens[0], false, true,
                                               [&](ScreenCaptureManager::ScreenResult r) { result = std::move(r); });
  QElapsedTimer timer;
  timer.start();
  while (!result && timer.elapsed() < 40'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(result);
  ASSERT_TRUE(*result) << "failure " << int(result->error());
  const QImage seen = (*result)->convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(seen.size(), expected.size());
  EXPECT_EQ(seen, expected);

  EXPECT_TRUE(ScreenCaptureManager::shared().visibleWindows(screens[0]).empty());
  std::optional<ScreenCaptureManager::WindowImage> window;
  ScreenCaptureManager::shared().captureWindow(1, false, false, [&](ScreenCaptureManager::WindowImage w) { window = w; });
  timer.restart();
  while (!window && timer.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->image);
}

}  // namespace
}  // namespace pictavo
