// The recognised-text window on a real display with a window manager: real recognition, real pointer and
// keys through XTest, the clipboard read back by another X client.
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "platform/testing/event_loop.h"
#include "recognition/in_process_recognition.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/window/ocr_image_canvas.h"
#include "recognition/window/ocr_window_controller.h"
#include "recognition/window/testing/ocr_window_screenshot.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QProcess>

#include <gtest/gtest.h>

namespace pictavo {

// The test's own handler for web links, standing in for the browser.
class BrowserStandIn : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
  Q_INVOKABLE void open(const QUrl& url) { opened << url; }
};

namespace {

using namespace std::chrono_literals;

bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 20s);
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Another program reading the clipboard: this process serves the selection meanwhile.
QString clipboardAsAnotherProgramSees() {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 20s);
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

bool clickAt(QPoint global) {
  return run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                                         QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

TEST(OCRWindowEndToEnd, ClicksAndKeysCopyBlocksAndOnlyWebLinksReachTheBrowser) {
  const QImage screenshot = testing::ocrScreenshot();
  ASSERT_FALSE(screenshot.isNull()) << "qrencode did not run";
  OCRWindowController controller(AppSettings::shared(), [](const QImage& image, const RecognitionLanguages&,
                                                           RecognitionCancellation& token) {
    return CaptureRecognition::recognizeInProcess(image, {QStringLiteral("en-US")}, false, token);
  });
  BrowserStandIn browser;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
  controller.show(screenshot, QStringLiteral("End to end"));
  ASSERT_TRUE(processEventsUntil(
      [&] { return controller.state().kind != OCRWindowController::State::Kind::recognizing; }, 240s));
  ASSERT_EQ(controller.state().kind, OCRWindowController::State::Kind::done) << controller.state().message.toStdString();
  const auto& blocks = controller.result().blocks;
  ASSERT_GE(blocks.size(), 2u);
  EXPECT_TRUE(controller.blockText(0).contains(testing::ocrFirstParagraph[0])) << controller.blockText(0).toStdString();
  EXPECT_TRUE(controller.blockText(1).contains(testing::ocrSecondParagraph[0])) << controller.blockText(1).toStdString();
  ASSERT_TRUE(processEventsUntil([&] { return controller.window()->isActiveWindow(); }, 10s));

  // A click on the second block copies it, line breaks kept as the switch says.
  OCRImageCanvas* canvas = controller.canvas();
  ASSERT_TRUE(clickAt(canvas->mapToGlobal(canvas->viewRect(blocks[1].box).center().toPoint())));
  ASSERT_TRUE(processEventsUntil([&] { return controller.copiedBlock() == 1; }, 10s));
  EXPECT_TRUE(controller.blockText(1).contains(QLatin1Char('\n')));
  EXPECT_EQ(clipboardAsAnotherProgramSees(), controller.blockText(1));

  // Without line breaks, Down then Space copies the next block (the last one stays put).
  controller.lineBreakSwitch()->setChecked(false);
  canvas->activateWindow();
  canvas->setFocus();
  ASSERT_TRUE(processEventsUntil([&] { return canvas->hasFocus(); }, 10s));
  const QString sentinel = QStringLiteral("before the keys");
  QGuiApplication::clipboard()->setText(sentinel);
  ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"),
                                              QStringLiteral("Down"), QStringLiteral("space")}));
  const int next = std::min(2, int(blocks.size()) - 1);
  ASSERT_TRUE(processEventsUntil(
      [&] { return controller.copiedBlock() == next && QGuiApplication::clipboard()->text() != sentinel; }, 10s));
  EXPECT_EQ(clipboardAsAnotherProgramSees(), blocks[std::size_t(next)].text);
  EXPECT_FALSE(clipboardAsAnotherProgramSees().contains(QLatin1Char('\n')));

  // The link's button reaches the handler with the link read from the code.
  ASSERT_EQ(controller.result().codes.size(), 1u);
  auto* open = controller.window()->findChild<OBButton*>(QStringLiteral("ocr.qr.open.0"));
  ASSERT_TRUE(open);
  ASSERT_TRUE(clickAt(open->mapToGlobal(open->rect().center())));
  ASSERT_TRUE(processEventsUntil([&] { return !browser.opened.isEmpty(); }, 10s));
  EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(testing::ocrLink)});
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

}  // namespace
}  // namespace pictavo

#include "ocr_window_wm_test.moc"
