// A real xterm on the test display, in bitmap fonts, captured as a user captures it: areas cut through a line at the
// top or the bottom, with and without the frame's sides, and the window with its title bar; read in process and by
// the recogniser's command line on the same pictures.
#include "recognition/in_process_recognition.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/testing/recognition_images.h"
#include "recognition/testing/xterm_pictures.h"
#include "recognition/vision_guard.h"
#include "platform/testing/source_path.h"

#include <QFile>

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

// Every picture reads at least as many characters right as the command line reads in it, and no line that is none
// of the terminal's: neither the rest of a cut line, nor the frame, nor the title bar.
TEST(TerminalText, XtermInBitmapFontsReadsAtLeastAsMuchAsTheCommandLineAndNoJunk) {
  const QStringList page = screenPage();
  ASSERT_FALSE(page.isEmpty());
  std::vector<XtermPicture> pictures;
  for (const XtermFont& font : xtermFonts()) {
    std::string error;
    std::vector<XtermPicture> grabbed = xtermPictures(font, page, &error);
    ASSERT_FALSE(grabbed.empty()) << font.name.toStdString() << ": " << error;
    std::ranges::move(grabbed, std::back_inserter(pictures));
  }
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
  }
}

}  // namespace
}  // namespace pictavo
