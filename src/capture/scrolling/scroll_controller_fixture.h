#pragma once

// A fake screen for the scrolling capture controller: a page that scrolls when wheel clicks are posted, grabs
// answered from it, and time moved by hand.
#include "capture/scrolling/scroll_capture_controller.h"
#include "capture/scrolling/scroll_hud_views.h"
#include "capture/scrolling/scroll_page_fixture.h"
#include "capture/store/capture_document.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo::testsupport {

// A screen showing `page` in `area` (top-left pixels, one pixel a point) scrolled by `offset`, with an
// optional sticky header over it; each posted downward wheel click moves it by `pixelsPerClick`, up to the page's
// end.
struct FakeScreen {
  QImage page = scrollPage(400, 1900);
  QSize screenSize{800, 1000};
  QRect area{100, 100, 400, 600};
  int stickyHeader = 0;
  // A band along the area's bottom that stays put, as a window's status bar.
  int stickyFooter = 0;
  int offset = 0;
  int pixelsPerClick = 40;
  // Clicks the page lets go by before it moves, as a browser may let the first go.
  int ignoredClicks = 0;
  // A 4-point band along the area's bottom, as a window's edge drawn in its focus colour.
  std::optional<QColor> bottomEdge;
  // What a window recorded in the area showed after each number of wheel clicks; when set, the area shows these
  // (`offset` counting clicks) instead of `page`.
  std::vector<QImage> recorded;
  std::vector<int> posted;
  std::vector<ScrollAxis> postedAxes;
  int grabs = 0;
  std::vector<CaptureDocument> delivered;
  std::function<void()> pendingFiling;
  bool confirmAnswer = true;
  int confirmations = 0;
  std::function<void()> whileAsking;
  std::function<void(const ScrollCaptureController::WheelEvent&)> wheel;

  ScreenInfo screen{1, QRectF(0, 0, 800, 1000), 1.0, QStringLiteral("fake")};
  // Bottom-left points of the area within the screen.
  QRectF region{100, 300, 400, 600};

  void place(QSize size, QRect shownArea) {
    screenSize = size;
    area = shownArea;
    screen.frame = QRectF(QPointF(0, 0), QSizeF(size));
    region = QRectF(area.x(), size.height() - area.y() - area.height(), area.width(), area.height());
  }

  QImage shown() const {
    QImage screenImage(screenSize, QImage::Format_ARGB32_Premultiplied);
    screenImage.fill(QColor(60, 60, 60));
    QPainter painter(&screenImage);
    if (!recorded.empty()) {
      painter.drawImage(area.topLeft(), recorded[std::size_t(offset)]);
      return screenImage;
    }
    painter.drawImage(area.topLeft(), page, QRect(0, offset, area.width(), area.height()));
    drawBands(painter, area);
    return screenImage;
  }

  // The whole page as one picture with the bands that stay put once: the header at its top, the footer and
  // the edge (as the last frame shows it) at its end.
  QImage wholeWindow() const {
    QImage whole = page.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&whole);
    drawBands(painter, whole.rect());
    return whole;
  }

  // The bands at the top and bottom of `frame`.
  void drawBands(QPainter& painter, QRect frame) const {
    if (stickyHeader > 0) {
      painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), stickyHeader)), QColor(32, 44, 70));
      painter.fillRect(QRect(frame.x() + 12, frame.y() + stickyHeader / 3, frame.width() / 3, stickyHeader / 3),
                       QColor(220, 226, 240));
    }
    if (stickyFooter > 0) {
      const int top = frame.bottom() + 1 - stickyFooter;
      painter.fillRect(QRect(frame.x(), top, frame.width(), stickyFooter), QColor(44, 44, 48));
      painter.fillRect(QRect(frame.right() - 90, top + stickyFooter / 3, 80, stickyFooter / 3), QColor(200, 200, 200));
    }
    if (bottomEdge) painter.fillRect(QRect(frame.x(), frame.bottom() - 3, frame.width(), 4), *bottomEdge);
  }

  ScrollCaptureController::Platform platform() {
    ScrollCaptureController::Platform p;
    p.grab = [this](const ScreenInfo&, const QRectF& grabbed, std::function<void(std::optional<QImage>)> done) {
      ++grabs;
      const QRect pixels(int(grabbed.x()), screenSize.height() - int(grabbed.bottom()), int(grabbed.width()),
                         int(grabbed.height()));
      done(shown().copy(pixels));
    };
    p.canPostEvents = [] { return true; };
    p.postScroll = [this](QPointF, ScrollAxis axis, int clicks) {
      posted.push_back(clicks);
      postedAxes.push_back(axis);
      // The page scrolls down only: sideways clicks find nothing to move.
      if (axis == ScrollAxis::horizontal) return true;
      const int moving = std::max(clicks - ignoredClicks, 0);
      ignoredClicks = std::max(ignoredClicks - clicks, 0);
      if (!recorded.empty()) offset = std::min(offset + moving, int(recorded.size()) - 1);
      else offset = std::min(offset + moving * pixelsPerClick, page.height() - area.height());
      return true;
    };
    p.watchWheel = [this](std::function<void(const ScrollCaptureController::WheelEvent&)> handler) {
      wheel = std::move(handler);
      return std::shared_ptr<void>(std::make_shared<int>(0));
    };
    p.screens = [this] { return std::vector<ScreenInfo>{screen}; };
    p.listedWindows = [] { return std::vector<ScrollCaptureController::ListedWindow>{}; };
    p.deliver = [this](const CaptureDocument& document, std::optional<AfterCapture>, std::function<void()> done) {
      delivered.push_back(document);
      pendingFiling = std::move(done);
    };
    p.confirm = [this](const QString&, const QString&, const QString&) {
      ++confirmations;
      if (whileAsking) whileAsking();
      return confirmAnswer;
    };
    return p;
  }
};

class ScrollControllerFixture : public ::testing::Test {
 protected:
  void SetUp() override { MainTimers::setShared(&timers); }
  void TearDown() override { MainTimers::setShared(nullptr); }

  void start() { controller.start(fake.screen, fake.region, fake.shown().copy(fake.area), std::nullopt); }
  // Moves time on in small steps, letting stitches come back, until `done`.
  bool runUntil(const std::function<bool()>& done, int steps = 400) {
    for (int i = 0; i < steps && !done(); ++i) {
      processEventsUntil([&] { return !controller.busy(); }, std::chrono::seconds(30));
      QCoreApplication::processEvents();
      timers.advance(std::chrono::milliseconds(50));
    }
    return done();
  }
  void press(int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    ASSERT_TRUE(controller.panel()->onKey(&event));
  }

  ManualMainTimers timers;
  FakeScreen fake;
  ScrollCaptureController controller{fake.platform()};
};

}  // namespace pictavo::testsupport
