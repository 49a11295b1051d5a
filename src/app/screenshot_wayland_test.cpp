// One full-screen screenshot on a Wayland desktop, driven as a user there would: sway holds the key and runs
// the command the application shows for it; the picture comes through the desktop portal and lands on the
// Wayland clipboard and in the history exactly as the desktop's own screenshot tool sees the screen; the area
// overlay takes the keyboard there.
#include "app/built_application.h"
#include "app/shortcut_command.h"
#include "app/single_instance.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/paths/app_paths.h"

#include <QImage>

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
using testsupport::wtypePresses;

TEST(ScreenshotWaylandTest, TheDesktopsKeyForCaptureFullscreenPutsTheScreenOnTheClipboardAndInTheHistory) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(true);
  CompressionSettings::setCompressImages(settings, false);

  const QString runtime = QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR"));
  const QString shot = runtime + QStringLiteral("/now.png");
  const auto onScreen = [&] {
    return runTool(QStringLiteral("grim"), {QStringLiteral("-o"), QStringLiteral("HEADLESS-1"), shot}).ok
               ? QImage(shot)
               : QImage();
  };
  const QImage screen = onScreen();
  ASSERT_FALSE(screen.isNull());

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  // The launch puts its shortcut notice on the screen, which the capture leaves out as it leaves out every
  // Pictavo window: the key is pressed once the notice stands there, not while the desktop still changes.
  QImage standing = screen;
  ASSERT_TRUE(eventually([&] {
    QImage now = onScreen();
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
  ASSERT_TRUE(eventually([&] { return samePixels(onScreen(), screen); }, std::chrono::seconds(10)));
  const std::optional<QString> areaLine =
      ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureArea), AppAction::captureArea, application);
  ASSERT_TRUE(areaLine);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*areaLine}).ok);
  const QPoint probe(screen.width() / 4, screen.height() / 4);
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(areaLine->section(u' ', 1, 1))).ok);
  ASSERT_TRUE(eventually([&] { return output().find("Shortcut to overlay") != std::string::npos; })) << output();
  ASSERT_TRUE(eventually([&] {
    const QImage now = onScreen();
    return !now.isNull() && qGray(now.pixel(probe)) < qGray(screen.pixel(probe));
  }, std::chrono::seconds(10))) << "the overlay does not dim the screen\n" << output();
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Escape")}).ok);
  EXPECT_TRUE(eventually([&] { return samePixels(onScreen(), screen); }, std::chrono::seconds(10)))
      << "Escape did not reach the overlay\n" << output();
  EXPECT_TRUE(running.isRunning()) << output();
}

}  // namespace
}  // namespace pictavo
