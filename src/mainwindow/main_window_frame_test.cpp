#include "mainwindow/main_window_frame.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(MainWindowFrameTest, ASavedFrameComesBackUnlessItsMonitorIsGone) {
  const QRect primary(0, 0, 1920, 1080);
  const QRect right(1920, 0, 1280, 1024);
  struct Case {
    const char* name;
    QRect frame;
    bool restored;
    QList<QRect> screens;
    QRect expected;
  };
  const Case cases[] = {
      {"on the primary", QRect(100, 80, 1080, 700), true, {primary, right}, QRect(100, 80, 1080, 700)},
      {"on the second", QRect(2000, 100, 1080, 700), true, {primary, right}, QRect(2000, 100, 1080, 700)},
      {"half off the edge", QRect(1500, 900, 1080, 700), true, {primary}, QRect(1500, 900, 1080, 700)},
      {"second monitor gone", QRect(2000, 100, 1080, 700), true, {primary}, QRect(420, 190, 1080, 700)},
      {"nothing saved", QRect(0, 0, 1080, 700), false, {primary}, QRect(420, 190, 1080, 700)},
  };
  for (const Case& c : cases) EXPECT_EQ(MainWindowFrame::mended(c.frame, c.restored, c.screens, primary), c.expected) << c.name;
}

}  // namespace
}  // namespace pictavo
