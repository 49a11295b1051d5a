// The quick panel after a capture with the built `Pictavo`, as a screen-reader user and as anyone sees it: the
// preview's "Copy Image" action puts the capture on the clipboard, and its menu shows the delete item in red.
#include "app/accessible_elements.h"
#include "app/recording_e2e_support.h"
#include "foundation/theme/theme.h"
#include "imagelib/bridge/image_compression.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

std::optional<QImage> clipboardPicture() {
  const ToolRun read = runTool(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                         QStringLiteral("-t"), QStringLiteral("image/png"),
                                                         QStringLiteral("-o")}, 10'000);
  QImage image;
  if (!read.ok || !image.loadFromData(read.output, "PNG")) return std::nullopt;
  return image;
}

// How many pixels of `area` are close to `colour`.
int pixelsNear(const QImage& area, const QColor& colour) {
  int near = 0;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) {
      const QColor c = area.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 60)
        ++near;
    }
  return near;
}

TEST(QuickPanelWmTest, AScreenReaderCopiesTheNewestCaptureAndItsMenuShowsDeleteInRed) {
  PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(true);
  settings.setOverlayAutoHide(0);
  settings.setCopyAfterCapture(false);
  CompressionSettings::setCompressImages(settings, false);

  // Another application's page, every pixel different, so the copied area shows if it is off by one.
  testing::OtherXClient viewer;
  QImage picture(640, 420, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
  const xcb_window_t page = viewer.pictureWindow(QRect(200, 200, 640, 420), picture);
  viewer.setClassAndTitle(page, "Viewer", QStringLiteral("Page"));
  viewer.map(page);
  ASSERT_TRUE(eventually([&] { return viewer.framed(page); }));
  QPoint origin;
  ASSERT_TRUE(eventually([&] {
    auto* reply = xcb_translate_coordinates_reply(
        viewer.connection(), xcb_translate_coordinates(viewer.connection(), page, viewer.screen()->root, 0, 0), nullptr);
    if (reply) origin = QPoint(reply->dst_x, reply->dst_y);
    std::free(reply);
    return viewer.screenPixel(origin + QPoint(300, 200)) == (picture.pixel(300, 200) & 0xffffff);
  }));

  RunningApplication running;
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  const bool started = running.start();
  qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  ASSERT_TRUE(started) << running.output();

  ASSERT_TRUE(pressShortcut(QStringLiteral("alt+z"))) << running.output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << running.output();
  const QRect area(origin + QPoint(120, 90), QSize(400, 240));
  drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(eventually([] { return !keyboardTaken(); }, std::chrono::seconds(20))) << running.output();

  // The preview as a screen reader finds it, and its "Copy Image".
  AccessibilityBus screenReader;
  std::optional<AccessibleElement> preview;
  ASSERT_TRUE(eventually([&] {
    preview = screenReader.find(QStringLiteral("Pictavo"), [](const AccessibleElement& e) {
      return e.name.endsWith(QStringLiteral("Drag to deliver the PNG."));
    });
    return preview.has_value();
  }, std::chrono::seconds(60))) << running.output();
  ASSERT_TRUE(screenReader.perform(*preview, QStringLiteral("Copy Image"))) << running.output();
  std::optional<QImage> copied;
  ASSERT_TRUE(eventually([&] { return (copied = clipboardPicture()).has_value(); }, std::chrono::seconds(30)))
      << running.output();
  EXPECT_TRUE(samePixels(*copied, picture.copy(QRect(area.topLeft() - origin, area.size()))))
      << copied->width() << "×" << copied->height();

  // A right click on the preview opens its menu; the delete row is drawn in the danger colour.
  const auto before = shownWindows(running.pid());
  const QPoint inPreview(preview->extents.left() + preview->extents.width() / 6, preview->extents.center().y());
  movePointer(inPreview);
  testsupport::xdotool({QStringLiteral("click"), QStringLiteral("3")});
  std::optional<ShownWindow> menu;
  ASSERT_TRUE(eventually([&] {
    for (const ShownWindow& window : shownWindows(running.pid()))
      if (std::none_of(before.begin(), before.end(), [&](const ShownWindow& w) { return w.id == window.id; }) &&
          window.frame.height() > 200)
        menu = window;
    return menu.has_value();
  }, std::chrono::seconds(20))) << running.output();
  const QColor danger = Theme::dangerText().resolve(Appearance{});
  QImage shown;
  ASSERT_TRUE(eventually([&] {
    shown = viewer.screenArea(menu->frame);
    return pixelsNear(shown, danger) > 20;
  }, std::chrono::seconds(10))) << "no red in the menu";
  // Only one row is red: the delete item, three rows from the bottom.
  int top = shown.height(), bottom = -1;
  for (int y = 0; y < shown.height(); ++y)
    if (pixelsNear(shown.copy(0, y, shown.width(), 1), danger) > 0) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  EXPECT_LT(bottom - top, 30) << top << " to " << bottom;
  EXPECT_GT(top, shown.height() * 3 / 4);
  pressKeys(QStringLiteral("Escape"));
}

}  // namespace
}  // namespace pictavo
