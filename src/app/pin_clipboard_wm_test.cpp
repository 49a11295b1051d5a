// Pin Clipboard Image with the built `Pictavo`, as a user does it: an area captured to the clipboard, then one
// press of the pin shortcut.
#include "app/recording_e2e_support.h"
#include "platform/testing/kept_settings.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(PinClipboardWmTest, AnAreaCapturedToTheClipboardIsPinnedAtItsOwnSize) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The quick panel stays away, so nothing covers the pin.
  AppSettings::shared().setShowQuickOverlay(false);
  testsupport::RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };

  ASSERT_TRUE(testsupport::pressShortcut(QStringLiteral("alt+z"))) << output();
  ASSERT_TRUE(testsupport::eventually(testsupport::keyboardTaken, std::chrono::seconds(30))) << output();
  const QPoint pointer(540, 360);
  testsupport::drag(QPoint(300, 200), pointer);
  testsupport::pressKeys(QStringLiteral("Return"));
  // The picture as another program pastes it.
  const QStringList paste{QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                          QStringLiteral("-t"), QStringLiteral("image/png")};
  QImage copied;
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        const testsupport::ToolRun read = testsupport::runTool(QStringLiteral("xclip"), paste, 5000);
        copied = read.ok ? QImage::fromData(read.output, "PNG") : QImage();
        return !copied.isNull();
      },
      std::chrono::seconds(30)))
      << output();

  ASSERT_TRUE(testsupport::pressShortcut(QStringLiteral("super+alt+v"))) << output();
  // The pin comes centred on the pointer, and with it its tool bar, a window of its own beside it.
  std::optional<testsupport::ShownWindow> pin;
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        const QStringList pins =
            testsupport::visibleWindows({QStringLiteral("--pid"), QString::number(running.pid()),
                                         QStringLiteral("--name"), QStringLiteral("^Pinned Screenshot$")});
        for (const testsupport::ShownWindow& window : testsupport::shownWindows(running.pid()))
          if (pins.contains(window.id) && window.frame.contains(pointer)) pin = window;
        return pin.has_value();
      },
      std::chrono::seconds(30)))
      << output();
  EXPECT_EQ(pin->frame.size(), copied.size()) << output();
}

}  // namespace
}  // namespace pictavo
