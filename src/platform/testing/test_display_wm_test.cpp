#include "platform/testing/test_display.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace pictavo::testing {
namespace {

TEST(TestDisplayTest, TestsGetAPrivateDisplayWithAWindowManagerAndAPrivateHome) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  EXPECT_EQ(xcb_connection_has_error(connection), 0);
  xcb_disconnect(connection);

  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  EXPECT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

  const std::string home = std::getenv("HOME");
  EXPECT_TRUE(home.find("pictavo-test-") != std::string::npos) << home;
}

TEST(TestDisplayTest, ASecondDisplayCanRunBesideTheFirst) {
  std::string error;
  auto second = TestDisplay::start({.width = 640, .height = 480}, &error);
  ASSERT_TRUE(second) << error;
  EXPECT_NE(second->name(), std::getenv("DISPLAY"));
  xcb_connection_t* connection = xcb_connect(second->name().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(connection), 0);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  EXPECT_EQ(screen->width_in_pixels, 640);
  xcb_disconnect(connection);
}

}  // namespace
}  // namespace pictavo::testing
