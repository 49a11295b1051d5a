// A real xterm on the test display, in bitmap fonts, captured as a user captures it: areas cut through a line at the
// top or the bottom, with and without the frame's sides, and the window with its title bar; read in process and by
// the recogniser's command line on the same pictures.
#include "recognition/in_process_recognition.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/testing/recognition_images.h"
#include "recognition/testing/xterm_pictures.h"
#include "recognition/vision_guard.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/source_path.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace pictavo::testing;

// The sanitised test build recognises many times slower than a release build on a busy machine.
const bool slowBuild = (VisionGuard::setMinimumLimitForTesting(600), true);

QStringList screenPage() {
  QFile text(QString::fromStdString((testsupport::sourceFolder(__FILE__) / "testdata" / "xterm-screen.txt").string()));
  if (!text.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList readLines(const CaptureRecognitionResult& result) {
  QStringList lines;
  for (const auto& block : result.blocks)
    for (const QString& line : block.lines) lines << line.simplified();
  return lines;
}

// Every picture of xterm in `font` reads at least as many characters right as the command line reads in it, the
// prompt, and no line that is none of the terminal's: neither the rest of a cut line, nor the frame, nor the title
// bar.
void readsAtLeastAsMuchAsTheCommandLineAndNoJunk(const XtermFont& font) {
  const QStringList page = screenPage();
  ASSERT_FALSE(page.isEmpty());
  std::string error;
  const std::vector<XtermPicture> pictures = xtermPictures(font, page, &error);
  ASSERT_FALSE(pictures.empty()) << font.name.toStdString() << ": " << error;
  std::vector<QImage> images;
  for (const XtermPicture& picture : pictures) images.push_back(picture.image);
  const QStringList peers = commandLineReadings(images);
  ASSERT_EQ(peers.size(), qsizetype(pictures.size())) << "the command line did not read the pictures";
  QStringList prompted = page;
  prompted << xtermPrompt();
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const XtermPicture& picture = pictures[k];
    RecognitionCancellation token;
    const auto result = CaptureRecognition::recognizeInProcess(picture.image, {QStringLiteral("en-US")}, false, token);
    ASSERT_TRUE(result) << picture.what;
    const QString truth = picture.shown.join(QLatin1Char(' ')), read = result->plainText();
    const QString& peer = peers[qsizetype(k)];
    EXPECT_GE(charactersRight(truth, read), charactersRight(truth, peer))
        << picture.what << ":\n" << read.toStdString() << "\nthe command line:\n" << peer.toStdString();
    EXPECT_EQ(junkLines(prompted, readLines(*result)).join(QStringLiteral(" | ")).toStdString(), "") << picture.what;
    EXPECT_FALSE(read.contains(QStringLiteral("Terminal in"))) << picture.what << ": " << read.toStdString();
    // The prompt, its block cursor after it, is a line as the others are.
    if (picture.shown.contains(xtermPrompt())) {
      const QStringList lines = readLines(*result);
      EXPECT_TRUE(std::ranges::any_of(lines, [](const QString& line) {
        return 2 * charactersRight(xtermPrompt(), line) >= xtermPrompt().size();
      })) << picture.what << ": no prompt in\n" << read.toStdString();
    }
  }
}

XtermFont font(const char* name) {
  const auto fonts = xtermFonts();
  return *std::ranges::find_if(fonts, [&](const XtermFont& f) { return f.name == QLatin1String(name); });
}

// One test a font, so that the fonts spread over the shards.
TEST(TerminalText, TheDefaultFont6x13ReadsAtLeastAsMuchAsTheCommandLineAndNoJunk) {
  readsAtLeastAsMuchAsTheCommandLineAndNoJunk(font("6x13"));
}
TEST(TerminalText, Font7x13ReadsAtLeastAsMuchAsTheCommandLineAndNoJunk) {
  readsAtLeastAsMuchAsTheCommandLineAndNoJunk(font("7x13"));
}
TEST(TerminalText, Font8x13ReadsAtLeastAsMuchAsTheCommandLineAndNoJunk) {
  readsAtLeastAsMuchAsTheCommandLineAndNoJunk(font("8x13"));
}
TEST(TerminalText, Font6x10ReadsAtLeastAsMuchAsTheCommandLineAndNoJunk) {
  readsAtLeastAsMuchAsTheCommandLineAndNoJunk(font("6x10"));
}
TEST(TerminalText, Font5x8ReadsAtLeastAsMuchAsTheCommandLineAndNoJunk) {
  readsAtLeastAsMuchAsTheCommandLineAndNoJunk(font("5x8"));
}
// Beyond the benchmark's fonts: a size between two of them, and the largest of the family.
TEST(TerminalText, Font6x9ReadsAtLeastAsMuchAsTheCommandLineAndNoJunk) {
  readsAtLeastAsMuchAsTheCommandLineAndNoJunk({QStringLiteral("6x9"), 9});
}
TEST(TerminalText, Font12x24ReadsAtLeastAsMuchAsTheCommandLineAndNoJunk) {
  readsAtLeastAsMuchAsTheCommandLineAndNoJunk({QStringLiteral("12x24"), 24});
}
// Large fonts whose comma is a slanted blot, and whose paths come back with their characters out of place.
TEST(TerminalText, Font9x15ReadsAtLeastAsMuchAsTheCommandLineAndNoJunk) {
  readsAtLeastAsMuchAsTheCommandLineAndNoJunk({QStringLiteral("9x15"), 15});
}
TEST(TerminalText, Font10x20ReadsAtLeastAsMuchAsTheCommandLineAndNoJunk) {
  readsAtLeastAsMuchAsTheCommandLineAndNoJunk({QStringLiteral("10x20"), 20});
}

// A window of ordinary interface text, 13 px, none of its words the terminal's.
class InterfaceWindow final : public QRasterWindow {
 public:
  static QStringList lines() {
    return {QStringLiteral("Brightness and Contrast"), QStringLiteral("Exposure Highlights Shadows"),
            QStringLiteral("Vignette Sharpen Grain"), QStringLiteral("Crop Rotate Flip Straighten"),
            QStringLiteral("Saturation Vibrance Warmth")};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(), size()), QColor(246, 246, 246));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    for (qsizetype i = 0; i < lines().size(); ++i) painter.drawText(QPoint(24, 40 + int(i) * 26), lines()[i]);
  }
};

// A full screen with the terminal beside a window of ordinary text reads the terminal's words as well as the
// terminal's own window capture does, and the other window's too.
TEST(TerminalText, AFullScreenReadsTheTerminalBesideAWindowAsWellAsItsWindow) {
  const QStringList page = screenPage();
  ASSERT_FALSE(page.isEmpty());
  InterfaceWindow other;
  other.setGeometry(900, 60, 420, 180);
  other.show();
  ASSERT_TRUE(processEventsUntil([&] { return other.isExposed(); }));
  // Painted once it is shown.
  QCoreApplication::processEvents();
  std::string error;
  const std::vector<XtermPicture> pictures = xtermPictures(xtermFonts().front(), page, &error, true);
  ASSERT_FALSE(pictures.empty()) << error;
  const XtermPicture& window = pictures[pictures.size() - 2];
  const XtermPicture& screen = pictures.back();
  RecognitionCancellation token;
  const auto windowRead = CaptureRecognition::recognizeInProcess(window.image, {QStringLiteral("en-US")}, false, token);
  const auto screenRead = CaptureRecognition::recognizeInProcess(screen.image, {QStringLiteral("en-US")}, false, token);
  ASSERT_TRUE(windowRead && screenRead);
  const QString text = screenRead->plainText();
  EXPECT_GE(wordsRead(window.shown, text), wordsRead(window.shown, windowRead->plainText()))
      << text.toStdString() << "\nits window:\n" << windowRead->plainText().toStdString();
  EXPECT_EQ(wordsRead(InterfaceWindow::lines(), text), wordsRead(InterfaceWindow::lines(), InterfaceWindow::lines().join(' ')))
      << text.toStdString();
}

}  // namespace
}  // namespace pictavo
