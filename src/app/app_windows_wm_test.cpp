// Work windows shown again under a window manager: whatever state the user left them in, they come back.
#include "app/app_windows.h"

#include "platform/testing/event_loop.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(AppWindowsWmTest, ShowingAMinimisedWorkWindowBringsItBackAsItWas) {
  for (const bool maximised : {false, true}) {
    QWidget window(nullptr, Qt::Window);
    window.setWindowTitle(QStringLiteral("History"));
    window.resize(600, 400);
    WorkWindowController controller(&window);
    controller.showWindow();
    if (maximised) {
      window.showMaximized();
      // Once the window manager made it so (Qt records the state at once).
      ASSERT_TRUE(processEventsUntil([&] { return window.width() > 600; }, 10s));
    }
    ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }, 10s));
    window.showMinimized();
    ASSERT_TRUE(processEventsUntil([&] { return window.isMinimized() && !window.isActiveWindow(); }, 10s));

    // The tray's Open Pictavo, Tutorials… and `pictavo open` all show the window this way.
    controller.showWindow();
    EXPECT_TRUE(processEventsUntil([&] { return !window.isMinimized() && window.isActiveWindow(); }, 10s))
        << "maximised: " << maximised;
    EXPECT_TRUE(processEventsUntil([&] { return (window.width() > 600) == maximised; }, 10s));
  }
}

}  // namespace
}  // namespace pictavo
