#include "capture/engine/screen_capture_manager.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/screen_geometry.h"
#include "capture/engine/shareable_content_cache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRasterWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <unistd.h>

namespace pictavo {
namespace {

// Windows of another application on the test display, painted by the server from a background pixmap.
class ForeignWindows : public testing::OtherXClient {
 public:
  xcb_window_t open(QRect rect, const QImage& picture, const char* title, std::uint32_t pid = 4242) {
    const xcb_window_t w = pictureWindow(rect, picture);
    setProcess(w, pid);
    setClassAndTitle(w, "Painter", QString::fromUtf8(title));
    // Ask the window manager for the position we chose.
    struct {
      std::uint32_t flags, pad[4], minW, minH, maxW, maxH, incW, incH, minA[2], maxA[2], baseW, baseH, gravity;
    } hints{};
    hints.flags = 1 | 2;  // user position and size
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        sizeof hints / 4, &hints);
    map(w);
    return w;
  }

  void makeAnOutputPrimary() {
    auto* resources = xcb_randr_get_screen_resources_current_reply(
        c_, xcb_randr_get_screen_resources_current(c_, screen_->root), nullptr);
    ASSERT_TRUE(resources && resources->num_outputs > 0);
    xcb_randr_set_output_primary(c_, screen_->root, xcb_randr_get_screen_resources_current_outputs(resources)[0]);
    std::free(resources);
    xcb_flush(c_);
  }
};

QImage testPattern(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb((x * 3) & 0xff, (y * 7) & 0xff, (x + y) & 0xff));
  }
  return image;
}

QImage blue(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 255));
  return image;
}

std::optional<display::TopLevelWindow> shown(std::uint32_t id) {
  const auto windows = CapturePlatform::displayServer()->windows(true);
  for (const auto& w : windows.value_or(std::vector<display::TopLevelWindow>{})) {
    if (w.id == id && w.viewable) return w;
  }
  return std::nullopt;
}

class ScreenCaptureOnX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CapturePlatform::displayServer());  // opened first, so covered pixels are kept from the start
    screen_ = ScreenInfo::all().at(0);
  }
  ScreenInfo screen_;
};

TEST_F(ScreenCaptureOnX11Test, OtherWindowsAreListedFrontToBackAndOursNever) {
  ForeignWindows other;
  const xcb_window_t lower = other.open(QRect(100, 100, 400, 300), testPattern({400, 300}), "Lower");
  const xcb_window_t upper = other.open(QRect(300, 200, 400, 300), testPattern({400, 300}), "Upper");
  ASSERT_TRUE(processEventsUntil([&] { return shown(lower) && shown(upper); }));
  // A window of this process, as the application's own would be.
  const xcb_window_t ours = other.open(QRect(150, 150, 200, 200), blue({200, 200}), "Ours", ::getpid());
  ASSERT_TRUE(processEventsUntil([&] { return shown(ours).has_value(); }));

  const std::vector<DetectedWindow> windows = ScreenCaptureManager::shared().visibleWindows(screen_);
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0].windowID, upper);
  EXPECT_EQ(windows[0].title, "Upper");
  EXPECT_EQ(windows[0].ownerName, "Painter");
  EXPECT_EQ(windows[1].windowID, lower);
  EXPECT_EQ(windows[2].windowID, 0u);
  // The frame holds the client area, decorations included; bottom-left, relative to the screen.
  const QRectF client = ScreenGeometry::flipped(QRectF(shown(lower)->geometry), screen_.frame.height());
  EXPECT_TRUE(windows[1].frame.contains(client)) << windows[1].frame.x() << "," << windows[1].frame.y();
}

TEST_F(ScreenCaptureOnX11Test, DisplayAreaAndWindowPicturesAreExactWithOurWindowLeftOut) {
  ForeignWindows other;
  const QImage pattern = testPattern({400, 300});
  const xcb_window_t painted = other.open(QRect(200, 150, 400, 300), pattern, "Pattern");
  ASSERT_TRUE(processEventsUntil([&] { return shown(painted).has_value(); }));
  const QRect client = shown(painted)->geometry;
  ASSERT_EQ(client.size(), QSize(400, 300));

  const xcb_window_t ours =
      other.open(QRect(client.x() + 50, client.y() + 50, 120, 80), blue({120, 80}), "Ours", ::getpid());
  ASSERT_TRUE(processEventsUntil([&] { return shown(ours).has_value(); }));
  const QRect oursFrame = shown(ours)->frameGeometry;
  ASSERT_TRUE(client.contains(oursFrame));
  // Ours is on screen once the server shows its blue.
  ASSERT_TRUE(processEventsUntil([&] {
    const auto image = CapturePlatform::displayServer()->grabScreen(QRect(shown(ours)->geometry.center(), QSize(1, 1)),
                                                                    {}, false);
    return image && image->pixel(0, 0) == qRgb(0, 0, 255);
  }));

  std::optional<ScreenCaptureManager::ScreenResult> result;
  ScreenCaptureManager::shared().captureScreen(screen_, false, true, [&](auto r) { result = std::move(r); });
  ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(*result) << int(result->error());
  EXPECT_EQ((*result)->copy(client).convertToFormat(QImage::Format_RGB32), pattern);

  // An area: the caller crops the display picture to the selection.
  const QRectF selection = ScreenGeometry::flipped(QRectF(client.adjusted(10, 20, -30, -40)), screen_.frame.height());
  const auto area = ScreenGeometry::crop(**result, selection, screen_.frame.size());
  ASSERT_TRUE(area);
  EXPECT_EQ(area->convertToFormat(QImage::Format_RGB32), pattern.copy(10, 20, 360, 240));

  std::optional<ScreenCaptureManager::WindowImage> window;
  ScreenCaptureManager::shared().captureWindow(painted, false, false, [&](auto r) { window = std::move(r); });
  ASSERT_TRUE(processEventsUntil([&] { return window.has_value(); }));
  ASSERT_TRUE(window->image);
  const display::TopLevelWindow info = *shown(painted);
  const QPoint inside = info.geometry.topLeft() - info.frameGeometry.topLeft();
  EXPECT_EQ(window->image->size(), info.frameGeometry.size());
  EXPECT_EQ(window->image->copy(QRect(inside, client.size())).convertToFormat(QImage::Format_RGB32), pattern);
}

// A window of this application, one flat colour.
class OwnWindow : public QRasterWindow {
 public:
  explicit OwnWindow(QColor colour) : colour_(colour) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), colour_); }

 private:
  QColor colour_;
};

int pixelsOf(const QImage& picture, QRgb colour) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) count += (line[x] & 0xffffff) == (colour & 0xffffff);
  }
  return count;
}

// Xvfb's root publishes no background, so what lies under our window is unknown and each capture sets the window
// aside for its grab: the first to finish must not bring it back over the others' pictures.
TEST_F(ScreenCaptureOnX11Test, CapturesInFlightAtOnceOverABareDesktopAllLeaveOurWindowOut) {
  const QRgb magenta = qRgb(255, 0, 255);
  OwnWindow ours(magenta);
  ours.setGeometry(300, 250, 400, 300);
  ours.show();
  ASSERT_TRUE(processEventsUntil([&] {
    const auto image = CapturePlatform::displayServer()->grabScreen(ours.geometry(), {}, false);
    return ours.isExposed() && image && pixelsOf(*image, magenta) == 400 * 300;
  }));

  std::array<std::optional<ScreenCaptureManager::ScreenResult>, 4> results;
  int done = 0;
  int backEarly = 0;  // captures that ended with our window back while another still took the screen
  for (auto& result : results) {
    ScreenCaptureManager::shared().captureScreen(screen_, false, true, [&](auto r) {
      result = std::move(r);
      // As the X server has it: Qt keeps counting a window set aside shown.
      backEarly += ++done < int(results.size()) && shown(std::uint32_t(ours.winId())).has_value();
    });
  }
  ASSERT_TRUE(processEventsUntil([&] { return done == int(results.size()); }));
  for (std::size_t i = 0; i < results.size(); ++i) {
    ASSERT_TRUE(*results[i]) << "capture " << i << ": " << int(results[i]->error());
    EXPECT_EQ(pixelsOf(**results[i], magenta), 0) << "capture " << i << " shows our window";
  }
  EXPECT_EQ(backEarly, 0);
  EXPECT_TRUE(processEventsUntil([&] { return ours.isExposed(); })) << "our window stays off the screen";
}

TEST_F(ScreenCaptureOnX11Test, ScreenChangeEmptiesTheCache) {
  ShareableContentCache::observeScreenChanges();
  CapturePlatform::queue().sync([] {});
  ASSERT_TRUE(ShareableContentCache::current());
  ForeignWindows other;
  other.makeAnOutputPrimary();
  EXPECT_TRUE(processEventsUntil([] { return ShareableContentCache::current() == nullptr; }));
}

}  // namespace
}  // namespace pictavo
