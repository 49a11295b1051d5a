// Copies reach Wayland programs while no Pictavo window holds the keyboard: sway takes an X11 copy into its
// own clipboard only from the focused X11 window, so the application hands its copies to wl-copy as well.
#include "app/built_application.h"
#include "app/shortcut_command.h"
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
using testsupport::RunningApplication;
using testsupport::runTool;
using testsupport::ToolRun;
using testsupport::wtypePresses;

class ClipboardWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application_ = testsupport::builtApplication();
    ASSERT_FALSE(application_.isEmpty()) << "the Pictavo executable is not built";
    AppSettings& settings = AppSettings::shared();
    settings.setShowQuickOverlay(false);
    settings.setCopyAfterCapture(true);
    settings.setShowCursor(false);
    settings.setColorFormat(0);
    CompressionSettings::setCompressImages(settings, false);
    wallpaper_ = testsupport::waylandWallpaper();
    ASSERT_FALSE(wallpaper_.isNull());
    runTool(QStringLiteral("wl-copy"), {QStringLiteral("--clear")});
  }

  // The application in the tray only: the launch's shortcut notice (shown at every launch here) is closed, and
  // no Pictavo window is left to hold the keyboard.
  void startInTray() {
    testsupport::forgetShownShortcutNotice(AppSettings::shared().defaults());
    ASSERT_TRUE(running_.start()) << running_.output();
    ASSERT_TRUE(testsupport::closeShortcutNotice()) << running_.output();
    ASSERT_TRUE(eventually([&] {
      const ToolRun tree = runTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
      return tree.ok && !tree.output.contains("\"class\": \"Pictavo\"");
    }, std::chrono::seconds(10))) << "a Pictavo window stays\n" << running_.output();
  }

  // The application with its main window open and focused, the launch's shortcut notice closed.
  void startWithMainWindow() {
    AppSettings::shared().setOnboardingCompleted(true);
    ASSERT_TRUE(running_.start({})) << running_.output();
    ASSERT_TRUE(testsupport::closeShortcutNotice()) << running_.output();
    ASSERT_TRUE(eventually([&] {
      const ToolRun tree = runTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
      return tree.ok && tree.output.contains("\"focused\": true") && tree.output.contains("\"class\": \"Pictavo\"") &&
             !tree.output.contains("Add Pictavo");
    })) << running_.output();
  }

  void press(AppAction action) {
    const std::optional<QString> line = ShortcutCommand::bindsym(*defaultShortcut(action), action, application_);
    ASSERT_TRUE(line);
    ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
    ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);
  }

  // What an earlier launch wrote there (the shortcut notice shown once) would change this test's launch.
  testing::KeptSettings keptSettings_{AppSettings::shared().defaults()};
  QString application_;
  QImage wallpaper_;
  // The history starts empty for this test and loses what it filed, once its application has ended.
  const testing::RemovedPaths ownHistory_{{AppPaths::applicationSupport() / "Captures"}};
  RunningApplication running_;
};

TEST_F(ClipboardWaylandTest, AFullScreenPictureTakenFromTheTrayIsOnTheWaylandClipboard) {
  ASSERT_NO_FATAL_FAILURE(startInTray());
  ASSERT_NO_FATAL_FAILURE(press(AppAction::captureFullscreen));

  QImage copied;
  ASSERT_TRUE(eventually([&] {
    const ToolRun paste =
        runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("image/png")});
    return paste.ok && copied.loadFromData(paste.output, "PNG");
  }, std::chrono::seconds(20))) << "nothing was copied\n" << running_.output();
  ASSERT_EQ(copied.size(), wallpaper_.size());
  const QImage picture = copied.convertToFormat(QImage::Format_RGB32);
  for (const QPoint probe : {QPoint(wallpaper_.width() / 4, wallpaper_.height() / 4),
                             QPoint(wallpaper_.width() * 3 / 4, wallpaper_.height() * 3 / 4)})
    EXPECT_EQ(picture.pixel(probe), wallpaper_.pixel(probe)) << probe.x() << "," << probe.y();
  EXPECT_TRUE(running_.isRunning()) << running_.output();
}

// The smaller PNG the compressor makes of a copy replaces it on the Wayland clipboard too: the compositor
// owning the X clipboard after wl-copy is our own copy, not a newer one that the smaller PNG must leave alone.
TEST_F(ClipboardWaylandTest, TheSmallerPNGOfACopyReplacesItOnTheWaylandClipboard) {
  CompressionSettings::setCompressImages(AppSettings::shared(), true);
  ASSERT_NO_FATAL_FAILURE(startInTray());
  ASSERT_NO_FATAL_FAILURE(press(AppAction::captureFullscreen));

  std::vector<std::filesystem::path> entries;
  ASSERT_TRUE(eventually([&] {
    return !(entries = testsupport::filesNamed(AppPaths::applicationSupport() / "Captures", "image.png")).empty();
  }, std::chrono::seconds(20))) << running_.output();
  QByteArray pasted;
  const auto paste = [&] {
    const ToolRun run =
        runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("image/png")});
    pasted = run.ok ? run.output : QByteArray();
    return !pasted.isEmpty();
  };
  ASSERT_TRUE(eventually(paste, std::chrono::seconds(20))) << "nothing was copied\n" << running_.output();
  const auto stored = qsizetype(std::filesystem::file_size(entries.front()));
  ASSERT_TRUE(eventually([&] { return paste() && pasted.size() < stored; }, std::chrono::seconds(20)))
      << pasted.size() << " bytes, the capture " << stored << "\n" << running_.output();
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(pasted, "PNG"));
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), wallpaper_);
}

TEST_F(ClipboardWaylandTest, PickColorsHexFromTheTrayIsOnTheWaylandClipboard) {
  std::string error;
  const auto pointer = testing::VirtualPointer::attach(wallpaper_.width(), wallpaper_.height(), &error);
  ASSERT_TRUE(pointer) << error;
  // The middle of the green quarter.
  const QPoint tip(wallpaper_.width() * 3 / 4, wallpaper_.height() / 4);
  ASSERT_TRUE(pointer->moveTo(tip.x(), tip.y()));
  ASSERT_NO_FATAL_FAILURE(startInTray());
  ASSERT_NO_FATAL_FAILURE(press(AppAction::pickColor));
  // The overlay stands on the screen, its loupe beside the arrow, before the user moves.
  ASSERT_TRUE(testsupport::waylandPickShown(running_)) << "no overlay stands\n" << running_.output();
  ASSERT_TRUE(pointer->moveTo(tip.x() - 20, tip.y() + 20));
  ASSERT_TRUE(pointer->moveTo(tip.x(), tip.y()));
  ASSERT_TRUE(pointer->press());
  ASSERT_TRUE(pointer->release());

  const QString text = testsupport::waylandPastedColour();
  EXPECT_FALSE(text.isEmpty()) << "nothing was copied\n" << running_.output();
  EXPECT_EQ(text.toStdString(), "#28A03C");
}

// The smaller PNG of a capture copied while another program's text was on the clipboard (and a Pictavo window
// open, where X may refuse us the copy) replaces the capture, not the other copy: it offers the picture alone.
TEST_F(ClipboardWaylandTest, TheCompressedCopyOfACaptureOffersNoOtherProgramsText) {
  CompressionSettings::setCompressImages(AppSettings::shared(), true);
  ASSERT_NO_FATAL_FAILURE(startWithMainWindow());
  ASSERT_TRUE(runTool(QStringLiteral("wl-copy"), {QStringLiteral("someone else's words")}).ok);
  ASSERT_TRUE(eventually([&] {
    const ToolRun paste = runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n")});
    return paste.ok && paste.output == "someone else's words";
  }));
  std::string error;
  const auto pointer = testing::VirtualPointer::attach(wallpaper_.width(), wallpaper_.height(), &error);
  ASSERT_TRUE(pointer) << error;
  ASSERT_TRUE(pointer->moveTo(wallpaper_.width() * 3 / 4, wallpaper_.height() * 3 / 4));
  ASSERT_NO_FATAL_FAILURE(press(AppAction::captureArea));
  const QPoint probe(wallpaper_.width() / 4, wallpaper_.height() / 4);
  ASSERT_TRUE(eventually([&] {
    const QImage now = testsupport::waylandScreen();
    return !now.isNull() && qGray(now.pixel(probe)) < qGray(wallpaper_.pixel(probe));
  }, std::chrono::seconds(20))) << "the overlay does not dim the screen\n" << running_.output();
  ASSERT_TRUE(pointer->drag(100, 80, 340, 240));
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Return")}).ok);
  std::vector<std::filesystem::path> entries;
  ASSERT_TRUE(eventually([&] {
    return !(entries = testsupport::filesNamed(AppPaths::applicationSupport() / "Captures", "image.png")).empty();
  }, std::chrono::seconds(20))) << running_.output();
  const auto stored = qsizetype(std::filesystem::file_size(entries.front()));
  ASSERT_TRUE(eventually([&] {
    const ToolRun paste =
        runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("image/png")});
    return paste.ok && !paste.output.isEmpty() && paste.output.size() < stored;
  }, std::chrono::seconds(20))) << "the smaller PNG is not on the clipboard\n" << running_.output();
  const ToolRun types = runTool(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")});
  ASSERT_TRUE(types.ok);
  EXPECT_FALSE(types.output.contains("text")) << types.output.toStdString();
  const ToolRun text = runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("text/plain")});
  EXPECT_FALSE(text.ok && text.output.contains("someone else")) << text.output.toStdString();
}

// Another program holds the clipboard while a Pictavo window is open: X may refuse us the clipboard then, and the
// capture still reaches it (straight through wl-copy), with the capture's own pixels, never the other copy's.
// Nothing is handed to wl-copy again afterwards.
TEST_F(ClipboardWaylandTest, AnAreaCopiedOverAnOpenWindowReplacesAnotherProgramsCopy) {
  std::string error;
  const auto pointer = testing::VirtualPointer::attach(wallpaper_.width(), wallpaper_.height(), &error);
  ASSERT_TRUE(pointer) << error;
  ASSERT_NO_FATAL_FAILURE(startWithMainWindow());
  ASSERT_TRUE(runTool(QStringLiteral("wl-copy"), {QStringLiteral("someone else's words")}).ok);
  ASSERT_TRUE(eventually([&] {
    const ToolRun paste = runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n")});
    return paste.ok && paste.output == "someone else's words";
  }));

  ASSERT_TRUE(pointer->moveTo(wallpaper_.width() * 3 / 4, wallpaper_.height() * 3 / 4));
  ASSERT_NO_FATAL_FAILURE(press(AppAction::captureArea));
  ASSERT_TRUE(eventually([&] { return running_.output().find("Shortcut to overlay") != std::string::npos; }))
      << running_.output();
  const QPoint probe(wallpaper_.width() / 4, wallpaper_.height() / 4);
  ASSERT_TRUE(eventually([&] {
    const QImage now = testsupport::waylandScreen();
    return !now.isNull() && qGray(now.pixel(probe)) < qGray(wallpaper_.pixel(probe));
  }, std::chrono::seconds(20))) << "the overlay does not dim the screen\n" << running_.output();
  const QRect area(100, 80, 240, 160);
  ASSERT_TRUE(pointer->drag(area.left(), area.top(), area.left() + area.width(), area.top() + area.height()));
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Return")}).ok);

  QImage copied;
  ASSERT_TRUE(eventually([&] {
    const ToolRun paste =
        runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("image/png")});
    return paste.ok && copied.loadFromData(paste.output, "PNG");
  }, std::chrono::seconds(20))) << "the capture is not on the clipboard\n" << running_.output();
  EXPECT_LE(std::abs(copied.width() - area.width()), 1) << copied.width();
  EXPECT_LE(std::abs(copied.height() - area.height()), 1) << copied.height();
  const QImage red = copied.convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(red.pixel(red.width() / 2, red.height() / 2), wallpaper_.pixel(probe));

  // The copy is handed over once at most, and stays the last one: nothing more goes to wl-copy for twice the
  // longest the mirror waits on its own (a second for the types to be asked, five for wl-copy to take the copy,
  // two for the compositor's take-back after it: sixteen seconds).
  const auto handed = [&] {
    const std::string output = running_.output();
    std::size_t count = 0;
    for (std::size_t at = output.find("handed to wl-copy"); at != std::string::npos;
         at = output.find("handed to wl-copy", at + 1))
      ++count;
    return count;
  };
  const std::size_t first = handed();
  EXPECT_LE(first, 1u) << running_.output();
  QElapsedTimer watched;
  watched.start();
  while (watched.elapsed() < 16000) {
    ASSERT_EQ(handed(), first) << "handed to wl-copy again after " << watched.elapsed() << " ms\n" << running_.output();
    QThread::msleep(500);
  }
  const ToolRun paste =
      runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("image/png")});
  QImage still;
  ASSERT_TRUE(paste.ok && still.loadFromData(paste.output, "PNG")) << running_.output();
  EXPECT_EQ(still.size(), copied.size());
  EXPECT_TRUE(running_.isRunning()) << running_.output();
}

}  // namespace
}  // namespace pictavo
