// The quick panel after a capture with the built `Pictavo`, as a screen-reader user and as anyone sees it: the
// preview's "Copy Image" action puts the capture on the clipboard, and its menu shows the delete item in red.
#include "app/accessible_elements.h"
#include "app/recording_e2e_support.h"
#include "foundation/theme/theme.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/testing/kept_settings.h"

#include <QImage>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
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
    origin = viewer.rootOrigin(page).value_or(origin);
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

// The window `window` sits in among the root's children: itself or the window manager's frame around it.
xcb_window_t topLevel(xcb_connection_t* c, xcb_window_t window) {
  for (;;) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return XCB_NONE;
    const xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (parent == root || parent == XCB_NONE) return window;
    window = parent;
  }
}

// Where each of the root's children stands, bottom first.
std::vector<xcb_window_t> stacking(xcb_connection_t* c, xcb_window_t root) {
  std::vector<xcb_window_t> order;
  if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
    const xcb_window_t* children = xcb_query_tree_children(tree);
    order.assign(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
  }
  return order;
}

// A click on another program's window that lies over the quick panel brings that window forward, and the panel
// stays above it, its buttons painted and within reach.
TEST(QuickPanelWmTest, AnotherProgramsWindowClickedOverThePanelStaysBelowIt) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(true);
  settings.setOverlayAutoHide(0);
  settings.setCopyAfterCapture(false);
  CompressionSettings::setCompressImages(settings, false);

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  ASSERT_TRUE(pressShortcut(QStringLiteral("alt+z"))) << running.output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << running.output();
  drag({300, 200}, {700, 450});
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(eventually([] { return !keyboardTaken(); }, std::chrono::seconds(20))) << running.output();

  const auto panelNow = [&]() -> std::optional<ShownWindow> {
    const QString id = visibleWindows({QStringLiteral("--pid"), QString::number(running.pid()), QStringLiteral("--name"),
                                       QStringLiteral("^Quick Overlay$")})
                           .value(0);
    for (const ShownWindow& window : shownWindows(running.pid()))
      if (!id.isEmpty() && window.id == id) return window;
    return std::nullopt;
  };
  std::optional<ShownWindow> panel;
  ASSERT_TRUE(eventually([&] { return (panel = panelNow()).has_value(); }, std::chrono::seconds(30))) << running.output();

  // Another program's window over the whole screen, in a colour the panel never paints, then a click on it.
  testing::OtherXClient other;
  constexpr QRgb magenta = qRgb(255, 0, 255);
  const QRect screen(0, 0, other.screen()->width_in_pixels, other.screen()->height_in_pixels);
  const xcb_window_t cover = other.plainWindow(screen, magenta & 0xffffff, false);
  other.setClassAndTitle(cover, "XTerm", QStringLiteral("Terminal"));
  other.map(cover);
  ASSERT_TRUE(eventually([&] { return other.framed(cover); }));
  const QPoint away = panel->frame.center().x() > screen.center().x() ? QPoint(200, screen.center().y())
                                                                       : QPoint(screen.width() - 200, screen.center().y());
  ASSERT_TRUE(eventually([&] { return other.screenPixel(away) == (magenta & 0xffffff); }));
  click(away);
  ASSERT_TRUE(eventually([&] { return other.activeWindow() == cover; })) << "the click did not bring the window forward";

  // The panel's own pixels, none of the other window's, inside its rounded edges and shadow, where the panel
  // stands now: it may have been sliding in when first found, and its window may have been made anew since.
  int covered = 0;
  ASSERT_TRUE(eventually([&] {
    panel = panelNow();
    const QImage shown = panel ? other.screenArea(panel->frame.adjusted(30, 30, -30, -30)) : QImage();
    covered = pixelsNear(shown, QColor(magenta));
    return !shown.isNull() && covered == 0;
  }, std::chrono::seconds(10))) << covered << " of the panel's pixels show the other window; panel shown: " << panel.has_value();
  const std::vector<xcb_window_t> order = stacking(other.connection(), other.screen()->root);
  const auto at = [&](xcb_window_t window) {
    return std::find(order.begin(), order.end(), topLevel(other.connection(), window)) - order.begin();
  };
  EXPECT_GT(at(xcb_window_t(panel->id.toULong())), at(cover));
  other.unmap(cover);
}

}  // namespace
}  // namespace pictavo
