#include "capture/engine/own_windows_aside.h"

#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Another program looking at the screen: whether the window manager shows our window.
bool viewable(testing::OtherXClient& screen, const QWidget& widget) {
  return screen.viewable(std::uint32_t(widget.windowHandle()->winId()));
}

// A window the application hides or closes while a capture has it aside stays hidden when the capture puts the
// others back: shown again, it stood on the screen with nothing of it drawn and nothing answering a click.
TEST(OwnWindowsAsideWmTest, AWindowTheApplicationHidWhileItWasAsideStaysHiddenAndTheOthersComeBack) {
  testing::OtherXClient screen;
  QWidget kept;
  QWidget closed;
  for (QWidget* widget : {&kept, &closed}) {
    widget->setGeometry(100, 100, 300, 200);
    widget->show();
    ASSERT_TRUE(processEventsUntil([&] { return widget->windowHandle()->isExposed() && viewable(screen, *widget); }));
  }
  const QRect place = kept.geometry();
  const QRectF everywhere(-1e5, -1e5, 2e5, 2e5);
  OwnWindowsAside aside = OwnWindowsAside::over({}, everywhere);
  ASSERT_EQ(aside.ids().size(), 2u);
  ASSERT_TRUE(processEventsUntil([&] {
    return !viewable(screen, kept) && !viewable(screen, closed) && !kept.windowHandle()->isExposed();
  }));
  EXPECT_TRUE(CaptureExclusion::ownWindowsOnScreen(CaptureExclusion::ownWindows(), {}, everywhere).empty());
  closed.hide();
  aside.restore();
  EXPECT_TRUE(processEventsUntil([&] { return kept.windowHandle()->isExposed() && viewable(screen, kept); }));
  EXPECT_EQ(kept.geometry(), place) << "back where it stood";
  EXPECT_FALSE(closed.isVisible());
  // Given a moment to come back, it does not.
  EXPECT_FALSE(processEventsUntil([&] { return viewable(screen, closed); }, std::chrono::milliseconds(300)))
      << "shown again though the application closed it";
}

}  // namespace
}  // namespace pictavo
