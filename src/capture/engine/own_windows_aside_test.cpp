#include "capture/engine/own_windows_aside.h"

#include "platform/testing/event_loop.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

namespace pictavo {
namespace {

// Captures in flight at once each take our windows off the screen: a window comes back only when the last of them
// is done, and not while an overlay holds them back either.
TEST(OwnWindowsAsideTest, AWindowComesBackOnlyOnceEveryCaptureThatSetItAsideIsDone) {
  QWindow window;
  window.setGeometry(100, 100, 200, 150);
  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return window.isExposed(); }));
  const QRectF screen(-1e5, -1e5, 2e5, 2e5);  // wherever the screens are

  OwnWindowsAside first = OwnWindowsAside::over({}, screen);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(window.isVisible());
  OwnWindowsAside second = OwnWindowsAside::over({}, screen);  // already off the screen: nothing more to hide
  std::optional<OwnWindowsAside> third(OwnWindowsAside::over({}, screen));
  first.restore();
  EXPECT_FALSE(window.isVisible()) << "back while two captures still take the screen";
  third.reset();
  EXPECT_FALSE(window.isVisible()) << "back while one capture still takes the screen";
  {
    OwnWindowsAside::Hold overlay;
    second.restore();
    second.restore();
    EXPECT_FALSE(window.isVisible()) << "back over the overlay";
  }
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace pictavo
