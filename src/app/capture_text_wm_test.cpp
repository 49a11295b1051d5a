// Capture Text with the built `Pictavo` as a user does it: the shortcut freezes the screen, a drag selects a
// line of text, or an area of a real terminal, and the recognised-text window shows it (its Return copies all of it).
#include "app/accessible_elements.h"
#include "app/recording_e2e_support.h"
#include "recognition/testing/recognition_images.h"
#include "recognition/testing/xterm_pictures.h"
#include "platform/testing/source_path.h"

#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QWindow>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

// What another program reads from the clipboard.
QString clipboardText() {
  const ToolRun read = runTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                         QStringLiteral("clipboard")}, 5000);
  return read.ok ? QString::fromUtf8(read.output) : QString();
}

TEST(CaptureTextWmTest, TheShortcutSelectionOpensTheRecognisedTextWindowOnItsText) {
  // A line of large dark text on white, in a window of this process: to Pictavo, another application's. Made
  // before the test names its bus: this process's accessibility bridge, set up at the first widget, would
  // keep QtDBus's session bus on it past the test (a later tray test aborted in D-Bus on the ended bus).
  QLabel page(QStringLiteral("Invoice 2024"));
  page.setStyleSheet(QStringLiteral("background: white; color: black; padding: 30px;"));
  QFont font = page.font();
  font.setPixelSize(56);
  page.setFont(font);
  page.setGeometry(200, 200, 640, 200);
  // A session bus of its own with a screen reader's view of the application.
  PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  page.show();
  ASSERT_TRUE(eventually([&] {
    QCoreApplication::processEvents();
    return page.isVisible() && page.windowHandle() && page.windowHandle()->isExposed();
  }, std::chrono::seconds(20)));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  const QRect area(page.mapToGlobal(QPoint(10, 10)), page.mapToGlobal(QPoint(page.width() - 10, page.height() - 10)));

  RunningApplication running;
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  const bool started = running.start();
  qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  ASSERT_TRUE(started) << running.output();
  const auto output = [&] { return running.output(); };

  // The overlay holds the keyboard once it is up.
  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+t"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << output();
  drag(area.topLeft(), area.bottomRight());

  // The window counts once another program finds it shown.
  QString window;
  ASSERT_TRUE(eventually([&] {
    window = visibleWindows({QStringLiteral("--name"), QStringLiteral("^Recognized Text$")}).value(0);
    return !window.isEmpty();
  }, std::chrono::seconds(60))) << output();
  // Recognition finishes in the background: once the read line is there, Return in the window copies all of it.
  AccessibilityBus screenReader;
  ASSERT_TRUE(eventually([&] {
    return screenReader
        .find(QStringLiteral("Pictavo"),
              [](const AccessibleElement& e) {
                return e.window == QStringLiteral("Recognized Text") && e.name.contains(QStringLiteral("Invoice"));
              })
        .has_value();
  }, std::chrono::seconds(90))) << output();
  xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  pressKeys(QStringLiteral("Return"));
  EXPECT_TRUE(eventually([] { return clipboardText().contains(QStringLiteral("Invoice")); }, std::chrono::seconds(30)))
      << clipboardText().toStdString() << "\n" << output();
  EXPECT_TRUE(clipboardText().contains(QStringLiteral("2024"))) << clipboardText().toStdString();
}

// An area of xterm in a bitmap font other than its default, its sides through the window's frame and its top
// through the first line, as a user drags it: what is copied holds at least the characters the recogniser's command
// line reads in the same area, no junk line and nothing of the title bar.
TEST(CaptureTextWmTest, AnAreaThroughAnXtermsFrameReadsAtLeastWhatTheCommandLineReads) {
  QFile text(QString::fromStdString(
      (testsupport::sourceFolder(__FILE__).parent_path() / "recognition" / "testdata" / "xterm-screen.txt").string()));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  const QStringList page = QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const testing::XtermFont font = testing::xtermFonts()[1];
  const testing::Xterm xterm(font, page);
  ASSERT_EQ(xterm.error(), "");
  // From the left side of the frame through the first line to the bottom right corner of the frame.
  const QRect area(QPoint(xterm.frame().left(), xterm.client().top() + 2 + font.lineHeight / 2), xterm.frame().bottomRight());
  const QString peer = testing::commandLineReading(xterm.screen().copy(area));
  ASSERT_FALSE(peer.isEmpty()) << "the command line did not read the area";

  PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+t"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << output();
  drag(area.topLeft(), area.bottomRight());
  QString window;
  ASSERT_TRUE(eventually([&] {
    window = visibleWindows({QStringLiteral("--name"), QStringLiteral("^Recognized Text$")}).value(0);
    return !window.isEmpty();
  }, std::chrono::seconds(60))) << output();
  // Once read, Return in the window copies all of it.
  const QStringList shown = page.mid(1) + QStringList{testing::xtermPrompt()};
  QString copied;
  ASSERT_TRUE(eventually([&] {
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    pressKeys(QStringLiteral("Return"));
    copied = clipboardText();
    return copied.contains(QStringLiteral("Saturdays"));
  }, std::chrono::seconds(90))) << copied.toStdString() << "\n" << output();
  const QString truth = shown.join(QLatin1Char(' '));
  RecordProperty("charactersRight", int(testing::charactersRight(truth, copied)));
  RecordProperty("peerCharactersRight", int(testing::charactersRight(truth, peer)));
  EXPECT_GE(testing::charactersRight(truth, copied), testing::charactersRight(truth, peer))
      << copied.toStdString() << "\nthe command line:\n" << peer.toStdString();
  EXPECT_EQ(testing::junkLines(shown, copied.split(QLatin1Char('\n'), Qt::SkipEmptyParts)).join(QStringLiteral(" | ")).toStdString(), "");
  EXPECT_FALSE(copied.contains(QStringLiteral("Terminal in"))) << copied.toStdString();
}

// Picture files of a short xterm page, their sides through the window's frame: from just above the first line to the
// frame's bottom, and from inside the title bar to just past the prompt; handed to Pictavo as the file manager's
// "copy text" entry does, the clipboard gets what Capture Text reads in each, at least the command line's characters.
TEST(CaptureTextWmTest, APictureFileOfATerminalAreaCopiesWhatCaptureTextReads) {
  const QStringList page{QStringLiteral("Meeting notes, 14.03.2026 at 10:30 in room B-12"),
                         QStringLiteral("Attendees: Ana, Bruno, Chloe, Dmitri (support@example.org)"),
                         QStringLiteral("Budget: $1,250.75 approved; invoice #A-2291 pending."),
                         QStringLiteral("Path: /home/ana/projects/notes.txt and ~/backup/2026-03-14.tar.gz"),
                         QStringLiteral("Checksum: a1b2c3d4e5f60789 (sha256 prefix)"),
                         QStringLiteral("Next steps: review the draft, send it by Friday, call Dmitri.")};
  const testing::XtermFont font = testing::xtermFonts()[1];
  const QTemporaryDir folder(QDir::home().filePath(QStringLiteral("picked files XXXXXX")));
  ASSERT_TRUE(folder.isValid());
  struct Row {
    const char* what;
    QString file;
    QString peer;
  };
  std::vector<Row> rows{{"to the frame's bottom", folder.filePath(QStringLiteral("terminal area.png")), {}},
                        {"past the prompt", folder.filePath(QStringLiteral("terminal lines.png")), {}}};
  {
    const testing::Xterm xterm(font, page);
    ASSERT_EQ(xterm.error(), "");
    // The second as a quick drag takes it: from inside the title bar to a little past the frame's right side.
    const int pastPrompt = xterm.client().top() + int(page.size() + 1) * font.lineHeight + 1;
    const QRect areas[] = {QRect(QPoint(xterm.frame().left(), xterm.client().top() - 2), xterm.frame().bottomRight()),
                           QRect(QPoint(xterm.frame().left(), xterm.client().top() - 8),
                                 QPoint(xterm.frame().right() + 4, pastPrompt))};
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const QImage picture = xterm.screen().copy(areas[k]);
      ASSERT_TRUE(picture.save(rows[k].file, "PNG"));
      rows[k].peer = testing::commandLineReading(picture);
      ASSERT_FALSE(rows[k].peer.isEmpty()) << rows[k].what << ": the command line did not read the area";
    }
  }
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  const QString truth = (page + QStringList{testing::xtermPrompt()}).join(QLatin1Char(' '));
  for (const Row& row : rows) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ASSERT_TRUE(runTool(builtApplication(), {QStringLiteral("--service"), QStringLiteral("copyText"), row.file}).ok)
        << row.what << "\n" << output();
    QString copied;
    ASSERT_TRUE(eventually([&] {
      copied = clipboardText();
      return !copied.isEmpty() && copied != QStringLiteral("before");
    }, std::chrono::seconds(90))) << row.what << "\n" << output();
    EXPECT_GE(testing::charactersRight(truth, copied), testing::charactersRight(truth, row.peer))
        << row.what << ":\n" << copied.toStdString() << "\nthe command line:\n" << row.peer.toStdString();
  }
}

}  // namespace
}  // namespace pictavo
