// One full-screen screenshot on a Wayland desktop, driven as a user there would: sway holds the key and runs
// the command the application shows for it; the picture comes through the desktop portal and lands on the
// Wayland clipboard and in the history exactly as the desktop's own screenshot tool sees the screen; the area
// overlay takes the keyboard there.
#include "app/built_application.h"
#include "app/shell_settings.h"
#include "app/shortcut_command.h"
#include "app/single_instance.h"
#include "app/test_pictures.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"
#include "platform/testing/virtual_pointer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace pictavo {
namespace {

using testsupport::eventually;
using testsupport::filesNamed;
using testsupport::RunningApplication;
using testsupport::runTool;
using testsupport::samePixels;
using testsupport::ToolRun;
using testsupport::waylandScreen;
using testsupport::waylandWallpaper;
using testsupport::wtypePresses;

// What each test and its launches set is undone after it, and the captures it files are its own.
class ScreenshotWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built"; }

  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  const testing::RemovedPaths ownHistory{{AppPaths::applicationSupport() / "Captures"}};
  const QString application = testsupport::builtApplication();
};

// Drags over the red quarter of the wallpaper on the overlay, presses Return, and checks that the area, all
// `red`, is what the Wayland clipboard holds.
void dragAreaAndCopy(testing::VirtualPointer& pointer, QRgb red, RunningApplication& running) {
  const QRect area(100, 80, 240, 160);
  ASSERT_TRUE(pointer.drag(area.left(), area.top(), area.left() + area.width(), area.top() + area.height()));
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Return")}).ok);
  QImage copied;
  ASSERT_TRUE(eventually([&] {
    const ToolRun paste = runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("image/png")});
    return paste.ok && copied.loadFromData(paste.output, "PNG");
  }, std::chrono::seconds(20))) << "nothing was copied\n" << running.output();
  EXPECT_LE(std::abs(copied.width() - area.width()), 1) << copied.width();
  EXPECT_LE(std::abs(copied.height() - area.height()), 1) << copied.height();
  const QImage pixels = copied.convertToFormat(QImage::Format_RGB32);
  int others = 0;
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x) others += pixels.pixel(x, y) != red;
  EXPECT_EQ(others, 0) << "the copy is not the desktop under the area";
}



TEST_F(ScreenshotWaylandTest, TheDesktopsKeyForCaptureFullscreenPutsTheScreenOnTheClipboardAndInTheHistory) {
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(true);
  CompressionSettings::setCompressImages(settings, false);

  const QImage screen = waylandScreen();
  ASSERT_FALSE(screen.isNull());

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  // The launch puts its shortcut notice on the screen, which the capture leaves out as it leaves out every
  // Pictavo window: the key is pressed once the notice stands there, not while the desktop still changes.
  QImage standing = screen;
  ASSERT_TRUE(eventually([&] {
    QImage now = waylandScreen();
    const bool stands = !now.isNull() && !samePixels(now, screen) && samePixels(now, standing);
    standing = std::move(now);
    return stands;
  })) << "no shortcut notice stands on the screen\n" << output();

  const std::optional<KeyCombo> keys = defaultShortcut(AppAction::captureFullscreen);
  ASSERT_TRUE(keys);
  const std::optional<QString> line = ShortcutCommand::bindsym(*keys, AppAction::captureFullscreen, application);
  ASSERT_TRUE(line);
  const ToolRun bound = runTool(QStringLiteral("swaymsg"), {*line});
  ASSERT_TRUE(bound.ok) << bound.output.toStdString();
  const ToolRun pressed = runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1)));
  ASSERT_TRUE(pressed.ok) << pressed.output.toStdString();

  QImage copied;
  ASSERT_TRUE(eventually([&] {
    const ToolRun paste = runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("image/png")});
    return paste.ok && copied.loadFromData(paste.output, "PNG");
  })) << output();
  EXPECT_TRUE(samePixels(copied, screen)) << copied.width() << "×" << copied.height();

  std::vector<std::filesystem::path> entries;
  ASSERT_TRUE(eventually([&] {
    return !(entries = filesNamed(AppPaths::applicationSupport() / "Captures", "metadata.json")).empty();
  })) << output();
  ASSERT_EQ(entries.size(), 1u);
  const QImage kept(QString::fromStdString((entries.front().parent_path() / "image.png").string()));
  EXPECT_TRUE(samePixels(kept, screen)) << kept.width() << "×" << kept.height();

  // The area key: the overlay comes up dimming a frozen picture of the desktop, holds the keyboard, and
  // Escape gives the screen back as it was. Sway keeps the keys with a focused X11 window (the launch's
  // shortcut notice), so the user closes that first.
  runTool(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"^Add Pictavo\"] kill")});
  ASSERT_TRUE(eventually([&] { return samePixels(waylandScreen(), screen); }, std::chrono::seconds(10)));
  const std::optional<QString> areaLine =
      ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureArea), AppAction::captureArea, application);
  ASSERT_TRUE(areaLine);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*areaLine}).ok);
  const QPoint probe(screen.width() / 4, screen.height() / 4);
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(areaLine->section(u' ', 1, 1))).ok);
  ASSERT_TRUE(eventually([&] { return output().find("Shortcut to overlay") != std::string::npos; })) << output();
  ASSERT_TRUE(eventually([&] {
    const QImage now = waylandScreen();
    return !now.isNull() && qGray(now.pixel(probe)) < qGray(screen.pixel(probe));
  }, std::chrono::seconds(10))) << "the overlay does not dim the screen\n" << output();
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Escape")}).ok);
  EXPECT_TRUE(eventually([&] { return samePixels(waylandScreen(), screen); }, std::chrono::seconds(10)))
      << "Escape did not reach the overlay\n" << output();
  EXPECT_TRUE(running.isRunning()) << output();
}


// An open main window steps off the screen for the portal's picture; it must not come back above the overlay,
// where it would take the pointer and the keys from it. The area dragged over its place is what is copied.
TEST_F(ScreenshotWaylandTest, AnAreaDraggedOverTheOpenMainWindowIsCopiedWithOneReturn) {
  AppSettings& settings = AppSettings::shared();
  settings.setOnboardingCompleted(true);
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(true);
  CompressionSettings::setCompressImages(settings, false);
  // The launch's shortcut notice shows once per commands: an earlier test in this process may have shown it.
  testsupport::forgetShownShortcutNotice(settings.defaults());
  const QImage wallpaper = waylandWallpaper();
  ASSERT_FALSE(wallpaper.isNull());

  std::string error;
  const std::unique_ptr<testing::VirtualPointer> pointer =
      testing::VirtualPointer::attach(wallpaper.width(), wallpaper.height(), &error);
  ASSERT_TRUE(pointer) << error;

  RunningApplication running;
  ASSERT_TRUE(running.start({})) << running.output();
  const auto output = [&] { return running.output(); };
  const auto swaymsg = [](const QString& command) { return runTool(QStringLiteral("swaymsg"), {command}).ok; };
  // The launch's shortcut notice goes; the main window stays, focused and over the whole output.
  ASSERT_TRUE(testsupport::closeShortcutNotice()) << output();
  ASSERT_TRUE(eventually([&] {
    const ToolRun tree = runTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    return tree.ok && tree.output.contains("\"focused\": true") && tree.output.contains("\"class\": \"Pictavo\"") &&
           !tree.output.contains("Add Pictavo");
  })) << output();

  // The pointer rests in the yellow quarter until the overlay stands.
  ASSERT_TRUE(pointer->moveTo(wallpaper.width() * 3 / 4, wallpaper.height() * 3 / 4));
  const std::optional<QString> line =
      ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureArea), AppAction::captureArea, application);
  ASSERT_TRUE(line);
  ASSERT_TRUE(swaymsg(*line));
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);
  ASSERT_TRUE(eventually([&] { return output().find("Shortcut to overlay") != std::string::npos; })) << output();
  const QPoint probe(wallpaper.width() / 4, wallpaper.height() / 4);
  ASSERT_TRUE(eventually([&] {
    const QImage now = waylandScreen();
    return !now.isNull() && qGray(now.pixel(probe)) < qGray(wallpaper.pixel(probe));
  }, std::chrono::seconds(20))) << "the overlay does not dim the screen\n" << output();

  // A drag inside the red quarter, where the main window stood.
  ASSERT_NO_FATAL_FAILURE(dragAreaAndCopy(*pointer, wallpaper.pixel(probe), running));
  EXPECT_TRUE(running.isRunning()) << output();
}

// A link that starts Pictavo: the launch's notice comes up while the desktop takes the first picture. It is set
// aside too, and the area dragged on the overlay is what is copied.
TEST_F(ScreenshotWaylandTest, AnAreaLinkThatStartsPictavoOpensTheOverlayAndCopiesTheArea) {
  AppSettings& settings = AppSettings::shared();
  settings.setOnboardingCompleted(true);
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(true);
  CompressionSettings::setCompressImages(settings, false);
  ShellSettings::shared().setAllowURLAutomation(true);
  testsupport::forgetShownShortcutNotice(settings.defaults());
  const QImage wallpaper = waylandWallpaper();
  ASSERT_FALSE(wallpaper.isNull());
  std::string error;
  const std::unique_ptr<testing::VirtualPointer> pointer =
      testing::VirtualPointer::attach(wallpaper.width(), wallpaper.height(), &error);
  ASSERT_TRUE(pointer) << error;
  ASSERT_TRUE(pointer->moveTo(wallpaper.width() * 3 / 4, wallpaper.height() * 3 / 4));

  RunningApplication running;
  ASSERT_TRUE(running.start({QStringLiteral("pictavo://capture?mode=area&then=copy")})) << running.output();
  const auto output = [&] { return running.output(); };
  const QPoint probe(wallpaper.width() / 4, wallpaper.height() / 4);
  ASSERT_TRUE(eventually([&] {
    const QImage now = waylandScreen();
    return !now.isNull() && qGray(now.pixel(probe)) < qGray(wallpaper.pixel(probe));
  }, std::chrono::seconds(20))) << "the overlay does not dim the screen\n" << output();
  EXPECT_EQ(output().find("Couldn't capture"), std::string::npos) << output();

  ASSERT_NO_FATAL_FAILURE(dragAreaAndCopy(*pointer, wallpaper.pixel(probe), running));
}

// With the pointer shown in pictures nothing waits for sway to hide it, so nothing gives the open main window
// time to leave the screen: the picture is asked for once sway has taken the window off.
TEST_F(ScreenshotWaylandTest, AFullScreenPictureWithThePointerShownHoldsNoneOfTheOpenMainWindow) {
  AppSettings& settings = AppSettings::shared();
  settings.setOnboardingCompleted(true);
  settings.setShowQuickOverlay(false);
  settings.setShowCursor(true);
  CompressionSettings::setCompressImages(settings, false);
  const QImage wallpaper = waylandWallpaper();
  ASSERT_FALSE(wallpaper.isNull());

  RunningApplication running;
  ASSERT_TRUE(running.start({})) << running.output();
  const auto output = [&] { return running.output(); };
  ASSERT_TRUE(testsupport::closeShortcutNotice()) << output();
  // The main window stands on the screen, and stays.
  QImage standing;
  ASSERT_TRUE(eventually([&] {
    QImage now = waylandScreen();
    const bool stands = !now.isNull() && !samePixels(now, wallpaper) && samePixels(now, standing);
    standing = std::move(now);
    return stands;
  }, std::chrono::seconds(20))) << "no main window stands on the screen\n" << output();

  const std::optional<QString> line =
      ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureFullscreen), AppAction::captureFullscreen, application);
  ASSERT_TRUE(line);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);

  std::vector<std::filesystem::path> entries;
  ASSERT_TRUE(eventually([&] {
    return !(entries = filesNamed(AppPaths::applicationSupport() / "Captures", "image.png")).empty();
  }, std::chrono::seconds(20))) << output();
  const QImage kept(QString::fromStdString(entries.front().string()));
  EXPECT_TRUE(samePixels(kept, wallpaper)) << "the picture holds more than the desktop\n" << output();
  EXPECT_TRUE(running.isRunning()) << output();
}

// Two tiled windows: the first one hidden makes sway lay the other out again, and sway keeps drawing both until
// that layout is drawn, well after its tree has let them go. Each picture holds the desktop only.
TEST_F(ScreenshotWaylandTest, FullScreenPicturesWithThePointerShownHoldNoneOfTwoTiledWindows) {
  AppSettings& settings = AppSettings::shared();
  settings.setOnboardingCompleted(true);
  settings.setShowQuickOverlay(false);
  settings.setShowCursor(true);
  // The launch's shortcut notice shows once per commands: an earlier test in this process may have shown it.
  testsupport::forgetShownShortcutNotice(settings.defaults());
  CompressionSettings::setCompressImages(settings, false);
  const QImage wallpaper = waylandWallpaper();
  ASSERT_FALSE(wallpaper.isNull());
  // The main window, and Settings opened from it with its key.
  RunningApplication running;
  ASSERT_TRUE(running.start({})) << running.output();
  const auto output = [&] { return running.output(); };
  ASSERT_TRUE(testsupport::closeShortcutNotice()) << output();
  const auto tiled = [] {
    const ToolRun tree = runTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    return tree.ok && tree.output.contains("\"focused\": true") ? tree.output.count("\"class\": \"Pictavo\"") : 0;
  };
  ASSERT_TRUE(eventually([&] { return tiled() == 1; }, std::chrono::seconds(20))) << output();
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), {QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("-k"),
                                               QStringLiteral("comma"), QStringLiteral("-m"), QStringLiteral("ctrl")}).ok);
  ASSERT_TRUE(eventually([&] { return tiled() == 2; }, std::chrono::seconds(20))) << output();
  // The screen once it stops changing, with both windows on it.
  const auto standing = [&] {
    QImage last;
    QImage now;
    eventually([&] {
      now = waylandScreen();
      const bool still = !now.isNull() && !samePixels(now, wallpaper) && samePixels(now, last);
      last = now;
      return still;
    }, std::chrono::seconds(20));
    return now;
  };

  const std::optional<QString> line =
      ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureFullscreen), AppAction::captureFullscreen, application);
  ASSERT_TRUE(line);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
  for (std::size_t shot = 1; shot <= 5; ++shot) {
    ASSERT_FALSE(samePixels(standing(), wallpaper)) << "the windows do not stand on the screen\n" << output();
    ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);
    std::vector<std::filesystem::path> entries;
    ASSERT_TRUE(eventually([&] {
      return (entries = filesNamed(AppPaths::applicationSupport() / "Captures", "image.png")).size() >= shot;
    }, std::chrono::seconds(20))) << "capture " << shot << " did not come\n" << output();
    ASSERT_EQ(entries.size(), shot);
  }
  for (const std::filesystem::path& entry : filesNamed(AppPaths::applicationSupport() / "Captures", "image.png")) {
    const QImage kept(QString::fromStdString(entry.string()));
    EXPECT_TRUE(samePixels(kept, wallpaper)) << entry << " holds more than the desktop";
    if (!samePixels(kept, wallpaper)) kept.save(testing::picturePath(QStringLiteral("tiled-windows-held.png")));
  }
  EXPECT_TRUE(running.isRunning()) << output();
}

// The quick overlay after a capture stands where Settings puts it (bottom right), not where the desktop centres
// a utility window.
TEST_F(ScreenshotWaylandTest, TheQuickOverlayStandsInTheCornerSettingsSay) {
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(true);
  const QImage wallpaper = waylandWallpaper();
  ASSERT_FALSE(wallpaper.isNull());
  // How many sampled points of `area` show something other than the wallpaper.
  const auto covered = [&](const QImage& now, const QRect& area) {
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
      for (int x = area.left(); x <= area.right(); x += 4) differing += now.pixel(x, y) != wallpaper.pixel(x, y);
    return differing;
  };

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  ASSERT_TRUE(testsupport::closeShortcutNotice()) << output();
  ASSERT_TRUE(eventually([&] {
    const QImage now = waylandScreen();
    return !now.isNull() && covered(now, now.rect()) == 0;
  }, std::chrono::seconds(20))) << "the desktop does not settle\n" << output();

  const std::optional<QString> line =
      ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureFullscreen), AppAction::captureFullscreen, application);
  ASSERT_TRUE(line);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);

  const QRect corner(wallpaper.width() - 240, wallpaper.height() - 200, 220, 180);
  const QRect middle(wallpaper.width() / 2 - 100, wallpaper.height() / 2 - 80, 200, 160);
  QImage standing;
  ASSERT_TRUE(eventually([&] {
    standing = waylandScreen();
    return !standing.isNull() && covered(standing, corner) > 100;
  }, std::chrono::seconds(20))) << "nothing stands in the bottom right corner\n" << output();
  EXPECT_EQ(covered(standing, middle), 0) << "the panel stands mid-screen";
  ASSERT_TRUE(standing.save(testing::picturePath(QStringLiteral("quick-overlay-wayland.png"))));
}

// Under the pointer the quick overlay shows its hover buttons and stays past its countdown.
TEST_F(ScreenshotWaylandTest, TheQuickOverlayUnderThePointerShowsItsButtonsAndStays) {
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(true);
  const QImage wallpaper = waylandWallpaper();
  ASSERT_FALSE(wallpaper.isNull());
  // Where the panel stands, wherever the desktop put it: what differs from the wallpaper, leaving out the
  // pointer resting in the top left corner.
  const auto panel = [&](const QImage& now) {
    QRect found;
    for (int y = 0; y < now.height(); y += 2)
      for (int x = 0; x < now.width(); x += 2)
        if ((x >= 40 || y >= 40) && now.pixel(x, y) != wallpaper.pixel(x, y)) found |= QRect(x, y, 1, 1);
    return found;
  };
  const auto covered = [&](const QImage& now) {
    const QRect found = panel(now);
    return found.width() * found.height() / 16;
  };
  std::string error;
  const std::unique_ptr<testing::VirtualPointer> pointer =
      testing::VirtualPointer::attach(wallpaper.width(), wallpaper.height(), &error);
  ASSERT_TRUE(pointer) << error;
  ASSERT_TRUE(pointer->moveTo(10, 10));

  const std::optional<QString> line =
      ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureFullscreen), AppAction::captureFullscreen, application);
  ASSERT_TRUE(line);

  testsupport::forgetShownShortcutNotice(AppSettings::shared().defaults());
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  // The launch's shortcut notice goes first: over the screen, it would be taken for the panel.
  ASSERT_TRUE(testsupport::closeShortcutNotice()) << output();
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);

  QRect place;
  ASSERT_TRUE(eventually([&] {
    const QImage now = waylandScreen();
    place = now.isNull() ? QRect() : panel(now);
    return place.width() > 200 && place.height() > 150;
  }, std::chrono::seconds(20))) << "no panel stands\n" << output();

  // Hovered, the countdown bar stops draining and the buttons stand over the picture: the panel holds still.
  ASSERT_TRUE(pointer->moveTo(place.center().x(), place.center().y()));
  ASSERT_TRUE(pointer->moveTo(place.center().x() + 2, place.center().y() + 2));
  QImage hovered;
  QImage previous;
  ASSERT_TRUE(eventually([&] {
    QImage now = waylandScreen();
    const bool still =
        !now.isNull() && covered(now) > 100 && !previous.isNull() && now.copy(place) == previous.copy(place);
    previous = std::move(now);
    if (still) hovered = previous;
    return still;
  }, std::chrono::seconds(10))) << "the panel does not take the hover\n" << output();
  ASSERT_TRUE(hovered.save(testing::picturePath(QStringLiteral("quick-overlay-hovered-wayland.png"))));
  // Past the countdown the panel is still there while the pointer rests on it.
  const double wait = settings.overlayAutoHide() + 2;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < wait * 1000) {
    const QImage now = waylandScreen();
    ASSERT_FALSE(now.isNull());
    ASSERT_GT(covered(now), 100) << "the panel closed under the pointer after " << timer.elapsed() << " ms\n"
                                 << output();
    QThread::msleep(250);
  }
}

}  // namespace
}  // namespace pictavo
