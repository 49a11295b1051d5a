#include "platform/testing/source_path.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The portal backend writes every screenshot to /tmp/out.png: a desktop whose /tmp were the machine's would
// hand its tests the pictures of another run's desktop.
TEST(WaylandSessionTest, HasATemporaryFolderOfItsOwn) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line, boundOverTmp;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    if (point == "/tmp") boundOverTmp = root;
  }
  EXPECT_NE(boundOverTmp.find("/pictavo-desktop-"), std::string::npos) << "/tmp is " << boundOverTmp;
}

// A clone under /tmp, as scratch clones and CI runners have, is still where the tests look for it under the
// private /tmp: the built programs beside this one and the checkout's files.
TEST(WaylandSessionTest, KeepsACheckoutUnderTheTemporaryFolderInSight) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  ASSERT_FALSE(error);
  EXPECT_TRUE(std::filesystem::is_regular_file(executable)) << executable;
  EXPECT_TRUE(std::filesystem::is_regular_file(testsupport::checkoutFolder() / "CMakeLists.txt"))
      << testsupport::checkoutFolder();
}

}  // namespace
}  // namespace pictavo::testing
