// Every road to a capture leaves Pictavo's own windows out of the picture, as the shortcut does: the setup
// guide's "Capture Now" and a pictavo:// link, with the main window and the guide open over the area.
#include "app/accessible_elements.h"
#include "app/recording_e2e_support.h"
#include "capture/store/capture_store.h"
#include "imagelib/bridge/image_compression.h"
#include "onboarding/onboarding_progress.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"


#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

const QString setupGuideTitle = QStringLiteral("Welcome to Pictavo");

// A wallpaper of stripes, published as a background setter does: what the picture must show under our windows.
QImage publishWallpaper(testing::OtherXClient& desktop) {
  const QSize size(desktop.screen()->width_in_pixels, desktop.screen()->height_in_pixels);
  QImage wallpaper(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) wallpaper.setPixel(x, y, qRgb((x / 8) % 2 ? 40 : 90, 120, (y / 8) % 2 ? 60 : 160));
  const xcb_pixmap_t pixmap = desktop.pixmap(wallpaper);
  xcb_change_window_attributes(desktop.connection(), desktop.screen()->root, XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_change_property(desktop.connection(), XCB_PROP_MODE_REPLACE, desktop.screen()->root,
                      desktop.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1, &pixmap);
  xcb_clear_area(desktop.connection(), 0, desktop.screen()->root, 0, 0, 0, 0);
  desktop.sync();
  return wallpaper;
}

// On a display shared with later tests, the root's own background again and no picture published, once it goes.
struct RootBackgroundRestored {
  testing::OtherXClient& desktop;
  ~RootBackgroundRestored() {
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;  // the root's default background
    xcb_change_window_attributes(desktop.connection(), desktop.screen()->root, XCB_CW_BACK_PIXMAP, &none);
    xcb_delete_property(desktop.connection(), desktop.screen()->root, desktop.atom("_XROOTPMAP_ID"));
    xcb_clear_area(desktop.connection(), 0, desktop.screen()->root, 0, 0, 0, 0);
    desktop.sync();
  }
};

// The newest picture the history filed, once there are `count`.
std::optional<QImage> filedPicture(std::size_t count) {
  std::vector<std::filesystem::path> images;
  if (!eventually([&] { return (images = filesNamed(AppPaths::applicationSupport() / "Captures", "image.png")).size() >= count; },
                  60s))
    return std::nullopt;
  std::sort(images.begin(), images.end(), [](const auto& a, const auto& b) {
    return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
  });
  return QImage(QString::fromStdString(images.back().string()));
}

TEST(OwnWindowsLeftOutWmTest, TheGuidesCaptureNowAndALinkLeaveThePictavoWindowsOut) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The pictures counted in the history are this test's own.
  const testing::RemovedPaths ownHistory{{AppPaths::applicationSupport() / "Captures"}};
  testing::OtherXClient desktop;
  const RootBackgroundRestored restored{desktop};
  const QImage wallpaper = publishWallpaper(desktop);
  // A session bus of its own, through which the button is found where the guide shows it.
  PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  {
    AppSettings& settings = AppSettings::shared();
    settings.setShowQuickOverlay(false);
    settings.setCopyAfterCapture(false);
    CompressionSettings::setCompressImages(settings, false);
    settings.setAllowURLAutomation(true);
    OnboardingProgress progress;
    progress.step = OnboardingStep::tryCapture;
    progress.save(settings);
  }

  // A compositing manager, as desktops have.
  CompositingManager compositor;
  ASSERT_TRUE(compositor.ready());
  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  const bool started = running.start({});
  qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  ASSERT_TRUE(started) << running.output();
  ASSERT_TRUE(eventually([] { return windowNamed(setupGuideTitle); }, 60s)) << running.output();
  // The main window too, from the tray.
  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.openPictavo"))) << running.output();
  ASSERT_TRUE(eventually([] { return windowNamed(QStringLiteral("Pictavo")); }, 60s)) << running.output();
  const auto guide = windowWhere(running.pid(), [](const QRect& r) { return r.size() == QSize(960, 680); });
  ASSERT_TRUE(guide) << running.output();
  QRect covered;
  // The guide and the main window; the tray's icon sits in another program's window.
  for (const ShownWindow& window : shownWindows(running.pid()))
    if (window.frame.width() > 300 && window.frame.height() > 300) covered |= window.frame;

  const auto captureOver = [&](std::size_t filed) -> std::optional<QImage> {
    if (!eventually(keyboardTaken, 30s)) return std::nullopt;
    drag(covered.topLeft() + QPoint(10, 10), covered.bottomRight() - QPoint(10, 10));
    pressKeys(QStringLiteral("Return"));
    return filedPicture(filed);
  };
  // The wallpaper under the area, at the size the picture was filed.
  const auto wallpaperUnder = [&](const QImage& filed) {
    return wallpaper.copy(QRect(covered.topLeft() + QPoint(10, 10), filed.size()));
  };

  // The guide in front, as a user brings it there, and its button where a screen reader finds it.
  testsupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), guide->id});
  ASSERT_TRUE(eventually([&] {
    return testsupport::xdotool({QStringLiteral("getactivewindow")}).trimmed() == guide->id;
  }, 30s)) << running.output();
  AccessibilityBus screenReader;
  std::optional<AccessibleElement> captureNow;
  ASSERT_TRUE(eventually([&] {
    captureNow = screenReader.find(QStringLiteral("Pictavo"), [](const AccessibleElement& e) {
      return e.window == setupGuideTitle && e.name == QStringLiteral("Capture Now");
    });
    return captureNow.has_value();
  }, 60s)) << running.output();
  click(captureNow->extents.center());
  const auto fromGuide = captureOver(1);
  ASSERT_TRUE(fromGuide) << running.output();
  EXPECT_TRUE(samePixels(*fromGuide, wallpaperUnder(*fromGuide)))
      << "the guide's Capture Now filed our windows\n" << running.output();

  ASSERT_TRUE(eventually([] { return !keyboardTaken(); }, 20s));
  QProcess link;
  link.start(builtApplication(), {QStringLiteral("pictavo://capture?mode=area")});
  ASSERT_TRUE(link.waitForFinished(60'000));
  const auto fromLink = captureOver(2);
  ASSERT_TRUE(fromLink) << running.output();
  EXPECT_TRUE(samePixels(*fromLink, wallpaperUnder(*fromLink)))
      << "the link filed our windows\n" << running.output();
}

}  // namespace
}  // namespace pictavo
