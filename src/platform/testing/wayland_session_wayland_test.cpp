#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace pictavo::testing {
namespace {

// What every Wayland test stands on: a desktop that shows the known wallpaper to a screenshot tool as it is.
TEST(WaylandSessionTest, GrimSeesTheWallpaperPixelForPixel) {
  const char* wallpaper = std::getenv("PICTAVO_TEST_WALLPAPER");
  ASSERT_NE(wallpaper, nullptr);
  const std::string shot = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/grim.png";
  ASSERT_EQ(std::system(("grim -o HEADLESS-1 " + shot).c_str()), 0);
  const QImage expected = QImage(QString::fromLocal8Bit(wallpaper)).convertToFormat(QImage::Format_RGB32);
  const QImage seen = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(seen.size(), expected.size());
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace pictavo::testing
