#include "capture/engine/own_windows_aside.h"

#include "platform/testing/event_loop.h"

#include <QPainter>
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
  // but its picture waits for the window to leave and is checked for it, as the first's is.
  EXPECT_EQ(second.ids(), first.ids());
  EXPECT_EQ(second.looks().size(), first.looks().size());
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

// Another capture while the overlay stands (the assistant's screenshot) takes the overlay off too: the overlay
// comes back once that capture is done, while the windows it holds back stay off until it goes.
TEST(OwnWindowsAsideTest, AnOverlayTakenOffByAnotherCaptureComesBackWhileItsHeldWindowsStayOff) {
  const QRectF screen(-1e5, -1e5, 2e5, 2e5);
  QWindow history;
  history.setGeometry(100, 100, 200, 150);
  history.show();
  ASSERT_TRUE(processEventsUntil([&] { return history.isExposed(); }));
  std::optional<OwnWindowsAside::Hold> session(std::in_place);
  OwnWindowsAside::over({}, screen).restore();
  ASSERT_FALSE(history.isVisible());

  QWindow overlay;
  overlay.setGeometry(0, 0, 400, 300);
  OwnWindowsAside::showNow(&overlay);
  overlay.show();
  ASSERT_TRUE(processEventsUntil([&] { return overlay.isExposed(); }));
  OwnWindowsAside assistant = OwnWindowsAside::over({}, screen);
  ASSERT_FALSE(assistant.empty());
  ASSERT_FALSE(overlay.isVisible());
  assistant.restore();
  EXPECT_TRUE(overlay.isVisible()) << "the overlay stays off the screen while its session goes on";
  EXPECT_FALSE(history.isVisible()) << "back over the overlay";
  session.reset();
  EXPECT_TRUE(history.isVisible());
}

// A window of stripes and a label, as it looks on its own.
QImage windowLook(QSize size) {
  QImage look(size, QImage::Format_RGB32);
  look.fill(QColor(240, 240, 244));
  QPainter painter(&look);
  for (int x = 0; x < size.width(); x += 24) painter.fillRect(x, 0, 8, size.height(), QColor(30, 90, 200));
  painter.fillRect(10, 10, size.width() / 2, 30, QColor(200, 40, 40));
  return look;
}

QImage desktop(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(QColor(90, 160, 90));
  return picture;
}

TEST(OwnWindowsAsideTest, APictureShowsAWindowOnlyWhereItStillStands) {
  const QRect geometry(1400, 100, 300, 200);
  const QImage look = windowLook(geometry.size());
  // The second screen, right of a 1280-wide first one, pictured at twice its points.
  const QRectF area(1280, 0, 640, 480);
  const auto pictured = [&](QPoint at) {
    QImage picture = desktop(QSize(1280, 960));
    QPainter painter(&picture);
    painter.drawImage(QRect((at - area.topLeft().toPoint()) * 2, geometry.size() * 2), look);
    return picture;
  };
  struct Case {
    const char* what;
    QImage picture;
    bool shows;
  } cases[] = {
      {"the window where it stood", pictured(geometry.topLeft()), true},
      {"the desktop alone", desktop(QSize(1280, 960)), false},
      {"the window elsewhere", pictured(geometry.topLeft() + QPoint(120, 160)), false},
  };
  const std::vector<OwnWindowsAside::Look> looks{OwnWindowsAside::lookOf(look, geometry)};
  for (const Case& c : cases) EXPECT_EQ(OwnWindowsAside::showIn(looks, c.picture, area), c.shows) << c.what;
}

// A compositing manager still drawing our window after it was set aside draws it under another program's window
// that stays above every other: the window shows by the rest of it.
TEST(OwnWindowsAsideTest, AWindowStillDrawnUnderAnotherKeptAboveShowsByTheRestOfIt) {
  const QRect geometry(100, 80, 400, 260);
  const QRect otherPlace(380, 240, 220, 160);  // over a fifth of the window's corner
  const QRectF area(0, 0, 640, 480);
  const std::vector<OwnWindowsAside::Look> looks{OwnWindowsAside::lookOf(windowLook(geometry.size()), geometry)};
  const auto pictured = [&](bool withOurs) {
    QImage picture = desktop(QSize(640, 480));
    QPainter painter(&picture);
    if (withOurs) painter.drawImage(geometry.topLeft(), windowLook(geometry.size()));
    painter.fillRect(otherPlace, QColor(192, 128, 64));
    return picture;
  };
  EXPECT_TRUE(OwnWindowsAside::showIn(looks, pictured(true), area, {otherPlace}));
  EXPECT_FALSE(OwnWindowsAside::showIn(looks, pictured(false), area, {otherPlace}));
  // The whole window under it: nothing of ours to see.
  EXPECT_FALSE(OwnWindowsAside::showIn(looks, pictured(true), area, {geometry}));
}

TEST(OwnWindowsAsideTest, ASeeThroughWindowOrOneOffThePictureShowsNowhere) {
  const QRect geometry(10, 10, 200, 100);
  QImage clear(geometry.size(), QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  const QImage picture = desktop(QSize(640, 480));
  EXPECT_FALSE(OwnWindowsAside::showIn({OwnWindowsAside::lookOf(clear, geometry)}, picture, QRectF(0, 0, 640, 480)));
  // The same look pictured on the screen, but the area asked for is another screen's.
  QImage holding = picture;
  QPainter(&holding).drawImage(geometry.topLeft(), windowLook(geometry.size()));
  const std::vector<OwnWindowsAside::Look> looks{OwnWindowsAside::lookOf(windowLook(geometry.size()), geometry)};
  EXPECT_TRUE(OwnWindowsAside::showIn(looks, holding, QRectF(0, 0, 640, 480)));
  EXPECT_FALSE(OwnWindowsAside::showIn(looks, holding, QRectF(640, 0, 640, 480)));
}

}  // namespace
}  // namespace pictavo
