// Real recognition: Tesseract and ZXing in process and through the helper, against real peers.
#include "recognition/in_process_recognition.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/recognition_helper_client.h"
#include "recognition/recognition_helper_pool.h"
#include "recognition/recognition_wire.h"
#include "recognition/test_executables.h"
#include "recognition/testing/recognition_images.h"
#include "recognition/vision_guard.h"
#include "platform/testing/captured_standard_error.h"
#include "platform/testing/source_path.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <thread>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
using namespace pictavo::testing;

// The sanitised test build recognises many times slower than a release build on a busy machine.
const bool slowBuild = (VisionGuard::setMinimumLimitForTesting(600), true);

std::filesystem::path testdata() { return testsupport::sourceFolder(__FILE__) / "testdata"; }

Recognized<CaptureRecognitionResult> readInProcess(const QImage& image) {
  RecognitionCancellation token;
  return CaptureRecognition::recognizeInProcess(image, {QStringLiteral("en-US")}, false, token);
}

// Tall enough to be cut into three tiles with two seams, narrow enough to stay quick: numbered lines cross
// both tile ends, so a line lost or read twice at a seam shows.
TEST(RealRecognition, ATallImageOfNumberedLinesReadsEachLineOnceInOrder) {
  QStringList lines;
  // Large enough that no tile is scaled up: the test is about tiling, not small text.
  for (int i = 1; i <= 30; ++i) lines << QStringLiteral("Line %1").arg(i);
  const QImage image = placed(renderedLines(lines, 56, false, 400, 160), QSize(400, 5000), QPoint(0, 0));
  ASSERT_EQ(RecognitionTiling(image.width(), image.height()).spans.size(), 3u);
  const auto result = readInProcess(image);
  ASSERT_TRUE(result) << result.error().errorDescription().toStdString();
  std::vector<int> numbers;
  const QRegularExpression number(QStringLiteral(R"(Line\s*(\d+))"));
  for (const QString& line : result->plainText().split(QLatin1Char('\n'))) {
    const auto match = number.match(line);
    if (match.hasMatch()) numbers.push_back(match.captured(1).toInt());
  }
  std::vector<int> expected(30);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(numbers, expected) << result->plainText().toStdString();
}

// Frames of boxes and no text, as a screenshot of an empty form: Tesseract says "Empty page!!" of it and Leptonica
// writes errors, both to standard error unless told otherwise. The application's log is no place for them.
TEST(RealRecognition, BoxesWithoutTextAreReadSilently) {
  QImage boxes(200, 150, QImage::Format_RGB32);
  boxes.fill(Qt::white);
  const struct {
    int x, y, width, height, grey;
  } frames[] = {{123, 147, 3, 28, 200}, {125, 71, 85, 22, 0},  {133, 125, 43, 11, 60}, {190, 92, 7, 55, 60},
                {154, 90, 50, 55, 120}, {172, 67, 60, 24, 120}, {169, 92, 19, 60, 60}, {112, 96, 7, 76, 0},
                {60, 34, 26, 40, 120},  {197, 61, 42, 72, 200}, {111, 120, 10, 76, 120}, {128, 40, 30, 54, 60},
                {9, 8, 65, 40, 0},      {136, 20, 21, 51, 120}};
  for (const auto& f : frames) {
    const int right = std::min(boxes.width(), f.x + f.width) - 1, bottom = std::min(boxes.height(), f.y + f.height) - 1;
    for (int y = f.y; y <= bottom; ++y)
      for (int x = f.x; x <= right; ++x)
        if (y == f.y || y == bottom || x == f.x || x == right) boxes.setPixel(x, y, qRgb(f.grey, f.grey, f.grey));
  }
  testing::CapturedStandardError written;
  const auto result = readInProcess(boxes);
  ASSERT_TRUE(result) << result.error().errorDescription().toStdString();
  EXPECT_EQ(written.text(), "");
}

TEST(RealRecognition, AQRCodeIsFoundOnceWhereItWasDrawn) {
  const QString payload = QStringLiteral("https://example.com/pictavo?q=1");
  const QImage code = encodedQRCode(payload, 4);
  ASSERT_FALSE(code.isNull()) << "qrencode did not run";
  const QImage image = placed(code, QSize(800, 600), QPoint(300, 200));
  const auto result = readInProcess(image);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->codes.size(), 1u);
  EXPECT_EQ(result->codes[0].payload, payload);
  // The finder patterns lie inside the quiet zone of 4 modules (16 px) around the code.
  const QRectF drawn(300.0 / 800, 1 - (200.0 + code.height()) / 600, code.width() / 800.0, code.height() / 600.0);
  const QRectF box = result->codes[0].box;
  EXPECT_NEAR(box.left(), drawn.left() + 16 / 800.0, 3 / 800.0);
  EXPECT_NEAR(box.right(), drawn.right() - 16 / 800.0, 3 / 800.0);
  EXPECT_NEAR(box.top(), drawn.top() + 16 / 600.0, 3 / 600.0);
  EXPECT_NEAR(box.bottom(), drawn.bottom() - 16 / 600.0, 3 / 600.0);
}

TEST(RealRecognition, ACancelEndsTheRecognitionWithTheCancellationError) {
  const QImage image = renderedLines(interfaceTexts() + interfaceTexts() + interfaceTexts(), 13, false, 1400);
  RecognitionCancellation token;
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    token.cancel();
  });
  const auto result = CaptureRecognition::recognizeInProcess(image, {QStringLiteral("en-US")}, false, token);
  canceller.join();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().isCancellation());
}

// Lines drawn as a terminal draws them: monospaced, with the spaces as typed.
QImage terminalPicture(const QStringList& lines, int pixelSize, bool dark) {
  const int step = pixelSize * 4 / 3;
  QImage image(pixelSize * 40, step * int(lines.size()) + pixelSize * 2, QImage::Format_RGB32);
  image.fill(dark ? QColor(30, 30, 32) : QColor(250, 250, 250));
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(pixelSize);
  painter.setFont(font);
  painter.setPen(dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
  for (qsizetype i = 0; i < lines.size(); ++i) painter.drawText(QPoint(pixelSize, pixelSize + int(i + 1) * step), lines[i]);
  return image;
}

// Two columns of interface text a wide gutter apart, each line drawn at its own height in both.
QImage columnsPicture(const QStringList& left, const QStringList& right, int pixelSize, int gutter) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  int column = 0;
  for (const QString& line : left) column = std::max(column, QFontMetrics(font).horizontalAdvance(line));
  const int step = pixelSize * 3 / 2;
  QImage image(pixelSize * 2 + column * 2 + gutter, step * int(left.size()) + pixelSize * 2, QImage::Format_RGB32);
  image.fill(QColor(250, 250, 250));
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(QColor(20, 20, 20));
  for (qsizetype i = 0; i < left.size(); ++i) {
    painter.drawText(QPoint(pixelSize, pixelSize + int(i + 1) * step), left[i]);
    painter.drawText(QPoint(pixelSize + column + gutter, pixelSize + int(i + 1) * step), right.value(i));
  }
  return image;
}

// A question with its details, a label and value pair and its buttons.
QImage dialogPicture(int pixelSize) {
  QImage image(pixelSize * 34, pixelSize * 16, QImage::Format_RGB32);
  image.fill(QColor(40, 40, 44));
  QPainter painter(&image);
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(pixelSize * 6 / 5);
  title.setBold(true);
  QFont body(QStringLiteral("DejaVu Sans"));
  body.setPixelSize(pixelSize);
  painter.setPen(QColor(235, 235, 235));
  painter.setFont(title);
  painter.drawText(QPoint(pixelSize * 2, pixelSize * 3), QStringLiteral("Delete 3 captures?"));
  painter.setFont(body);
  painter.drawText(QPoint(pixelSize * 2, pixelSize * 5), QStringLiteral("They go from History and from the disk."));
  painter.drawText(QPoint(pixelSize * 2, pixelSize * 7), QStringLiteral("Exported files are not affected."));
  painter.drawText(QPoint(pixelSize * 2, pixelSize * 9), QStringLiteral("Name:"));
  painter.drawText(QPoint(pixelSize * 8, pixelSize * 9), QStringLiteral("Quarterly figures"));
  const QRect cancel(pixelSize * 16, pixelSize * 12, pixelSize * 7, pixelSize * 2);
  painter.setPen(QColor(90, 90, 96));
  painter.setBrush(QColor(60, 60, 64));
  painter.drawRoundedRect(cancel, 6, 6);
  painter.setPen(QColor(235, 235, 235));
  painter.drawText(cancel, Qt::AlignCenter, QStringLiteral("Cancel"));
  return image;
}

QStringList readLines(const CaptureRecognitionResult& result) {
  QStringList lines;
  for (const auto& block : result.blocks)
    for (const QString& line : block.lines) lines << line.simplified();
  return lines;
}

TEST(RealRecognition, TerminalTextReadsByLines) {
  const QStringList terminal{QStringLiteral("total 48"),
                             QStringLiteral("drwxr-xr-x  2 maria staff  4096 Mar  3 09:12 Desktop"),
                             QStringLiteral("drwxr-xr-x  5 maria staff  4096 Mar  2 17:40 Documents"),
                             QStringLiteral("-rw-r--r--  1 maria staff 12288 Feb 28 11:05 notes.txt"),
                             QStringLiteral("-rwxr-xr-x  1 maria staff   512 Mar  1 08:30 build.sh"),
                             QStringLiteral("PID   USER     TIME  COMMAND"),
                             QStringLiteral("  1   root     0:03  /sbin/init"),
                             QStringLiteral(" 412  maria    0:00  bash"),
                             QStringLiteral("1337  maria    1:27  python3 server.py")};
  for (const auto& [size, dark] : {std::pair{12, true}, std::pair{14, false}, std::pair{18, true}}) {
    const auto result = readInProcess(terminalPicture(terminal, size, dark));
    ASSERT_TRUE(result);
    const QStringList read = readLines(*result);
    ASSERT_EQ(read.size(), terminal.size()) << size << ": " << read.join(QStringLiteral(" | ")).toStdString();
    for (qsizetype i = 0; i < terminal.size(); ++i) {
      const QString truth = terminal[i].simplified();
      EXPECT_GE(charactersRight(truth, read[i]), truth.size() * 9 / 10)
          << size << ": " << truth.toStdString() << " read as " << read[i].toStdString();
    }
  }
}

TEST(RealRecognition, ColumnsAWideGutterApartStayApart) {
  const QStringList left{QStringLiteral("Screenshots land in History,"), QStringLiteral("where every capture can be"),
                         QStringLiteral("searched by the text in it"), QStringLiteral("and by its name. Pin one"),
                         QStringLiteral("to keep it above your"), QStringLiteral("windows while you work.")};
  const QStringList right{QStringLiteral("Recordings keep their"), QStringLiteral("sound and the pointer,"),
                          QStringLiteral("and open in the editor"), QStringLiteral("for trimming, zooming"),
                          QStringLiteral("and a look of their own."), QStringLiteral("Export them as a movie.")};
  const auto result = readInProcess(columnsPicture(left, right, 13, 48));
  ASSERT_TRUE(result);
  const QStringList read = readLines(*result);
  ASSERT_EQ(read.size(), left.size() + right.size()) << read.join(QStringLiteral(" | ")).toStdString();
  // The left column whole, then the right one.
  const QStringList truth = left + right;
  for (qsizetype i = 0; i < truth.size(); ++i)
    EXPECT_GE(charactersRight(truth[i], read[i]), truth[i].size() * 9 / 10) << read[i].toStdString();
}

TEST(RealRecognition, ADialogReadsLineByLineInOrder) {
  const auto result = readInProcess(dialogPicture(16));
  ASSERT_TRUE(result);
  const QStringList read = readLines(*result);
  const QStringList truth{QStringLiteral("Delete 3 captures?"), QStringLiteral("They go from History and from the disk."),
                          QStringLiteral("Exported files are not affected."), QStringLiteral("Name: Quarterly figures"),
                          QStringLiteral("Cancel")};
  ASSERT_EQ(read.size(), truth.size()) << read.join(QStringLiteral(" | ")).toStdString();
  for (qsizetype i = 0; i < truth.size(); ++i)
    EXPECT_GE(charactersRight(truth[i], read[i]), truth[i].size() * 9 / 10) << read[i].toStdString();
}

// Rows as a terminal draws them in `family` at `pixelSize` px, line after line at the font's spacing; the last
// row cut by `lastRowShown` of its height, as a region's bottom edge cuts it.
QImage terminalRows(const QStringList& rows, const QString& family, int pixelSize, bool dark, double lastRowShown = 1) {
  QFont font(family);
  font.setPixelSize(pixelSize);
  const QFontMetrics metrics(font);
  int width = 0;
  for (const QString& row : rows) width = std::max(width, metrics.horizontalAdvance(row));
  const int step = metrics.lineSpacing();
  QImage image(width + 16, int(step * (double(rows.size()) - 1 + lastRowShown)) + 4, QImage::Format_RGB32);
  image.fill(dark ? QColor(30, 30, 32) : QColor(255, 255, 255));
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(dark ? QColor(230, 230, 230) : QColor(0, 0, 0));
  for (qsizetype i = 0; i < rows.size(); ++i) painter.drawText(QPoint(8, 4 + metrics.ascent() + int(i) * step), rows[i]);
  return image;
}

// Aligned fields of a listing, two to six spaces apart, and a page of lines that all begin alike, in the
// terminal fonts at hand and the small sizes terminals start with; each once whole and once with its last row
// cut in half. Every whole row reads as one line in order, with at least as many words as the command line.
TEST(RealRecognition, TerminalRowsReadAsRowsInEveryFontAndSizeEvenUnderAHalfLine) {
  const QStringList listing{QStringLiteral("drwxr-xr-x  2  maria  staff    4096  Mar  3  Desktop"),
                            QStringLiteral("drwxr-xr-x  5  maria  staff    4096  Mar  2  Documents"),
                            QStringLiteral("-rw-r--r--  1  root   wheel   12288  Feb 28  notes.txt"),
                            QStringLiteral("-rwxr-xr-x  1  maria  staff     512  Mar  1  build.sh"),
                            QStringLiteral("lrwxrwxrwx  1  maria  staff      11  Jan  9  latest"),
                            QStringLiteral("-rw-------  1  maria  staff  204800  Dec 30  keys.db")};
  QStringList page;
  for (int line = 368; line < 376; ++line) page << QStringLiteral("line %1 of the long xterm page").arg(line);
  const struct {
    QString family;
    int size;
    bool dark;
  } looks[] = {{QStringLiteral("DejaVu Sans Mono"), 10, false}, {QStringLiteral("DejaVu Sans Mono"), 13, true},
               {QStringLiteral("DejaVu Sans Mono"), 12, false}, {QStringLiteral("Nimbus Mono PS"), 12, true},
               {QStringLiteral("Nimbus Mono PS"), 13, false}, {QStringLiteral("Nimbus Mono PS"), 15, false}};
  struct Case {
    QImage image;
    QStringList whole;
    std::string what;
  };
  std::vector<Case> cases;
  for (const auto& look : looks) {
    for (const QStringList& rows : {listing, page}) {
      for (const double lastRowShown : {1.0, 0.5}) {
        cases.push_back({terminalRows(rows, look.family, look.size, look.dark, lastRowShown),
                         lastRowShown < 1 ? rows.mid(0, rows.size() - 1) : rows,
                         QStringLiteral("%1 %2 px%3, %4")
                             .arg(look.family).arg(look.size).arg(lastRowShown < 1 ? " under a half line" : "")
                             .arg(rows.first()).toStdString()});
      }
    }
  }
  std::vector<QImage> images;
  for (const Case& c : cases) images.push_back(c.image);
  const QStringList peers = commandLineReadings(images);
  ASSERT_EQ(peers.size(), qsizetype(cases.size())) << "the command line did not read the pictures";
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const auto& [image, whole, what] = cases[k];
    const auto result = readInProcess(image);
    ASSERT_TRUE(result) << what;
    const QStringList read = readLines(*result);
    ASSERT_GE(read.size(), whole.size()) << what << ": " << read.join(QStringLiteral(" | ")).toStdString();
    for (qsizetype i = 0; i < whole.size(); ++i) {
      const QString truth = whole[i].simplified();
      EXPECT_GE(charactersRight(truth, read[i]), truth.size() * 4 / 5)
          << what << ": " << truth.toStdString() << " read as " << read[i].toStdString();
    }
    EXPECT_GE(wordsRead(whole, result->plainText()), wordsRead(whole, peers[qsizetype(k)]))
        << what << ": " << result->plainText().simplified().toStdString() << " / the command line: "
        << peers[qsizetype(k)].simplified().toStdString();
  }
}

// Grabs of xterm in the bitmap fonts it starts with ("fixed", 6x13) and its neighbours, eleven lines of a log,
// each with its first line cut at every height inside it, then its last: a region drawn across a terminal. The
// lines shown whole keep their words: four in five of those the command line reads in the same picture at least.
TEST(RealRecognition, BitmapTerminalFontsReadAsWellAsTheCommandLineWithALineCutAtEitherEnd) {
  struct Case {
    TerminalGrab grab;
    std::string what;
  };
  std::vector<Case> cases;
  for (const TerminalFont& font : terminalFonts()) {
    for (int cut = 1; cut < font.lineHeight; ++cut) {
      for (const bool atTop : {true, false}) {
        cases.push_back({terminalGrab(testdata(), font, cut, atTop),
                         font.name.toStdString() + ", " + (atTop ? "first" : "last") + " line cut " +
                             std::to_string(cut) + " px in"});
        ASSERT_FALSE(cases.back().grab.image.isNull()) << font.name.toStdString();
      }
    }
  }
  std::vector<QImage> images;
  for (const Case& c : cases) images.push_back(c.grab.image);
  const QStringList peerReadings = commandLineReadings(images);
  ASSERT_EQ(peerReadings.size(), qsizetype(cases.size())) << "the command line did not read the grabs";
  qsizetype ours = 0, peers = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const auto& [grab, what] = cases[k];
    const auto result = readInProcess(grab.image);
    ASSERT_TRUE(result) << what;
    const QString& peer = peerReadings[qsizetype(k)];
    const qsizetype read = wordsRead(grab.shown, result->plainText()), peerRead = wordsRead(grab.shown, peer);
    ours += read;
    peers += peerRead;
    EXPECT_GE(read * 5, peerRead * 4) << what << ": " << result->plainText().simplified().toStdString()
                                      << " / the command line: " << peer.simplified().toStdString();
  }
  RecordProperty("wordsRead", int(ours));
  RecordProperty("peerWordsRead", int(peers));
}

// A line cut at the top of a region reads as what a person reads of it, or not at all: every line of two words or
// more that comes back is mostly a part of some line of the page.
TEST(RealRecognition, ACutLineLeavesNoJunkLine) {
  const TerminalFont font = terminalFonts().front();
  for (int cut = 1; cut < font.lineHeight; ++cut) {
    const TerminalGrab grab = terminalGrab(testdata(), font, cut, true);
    const auto result = readInProcess(grab.image);
    ASSERT_TRUE(result);
    for (const QString& line : readLines(*result)) {
      if (!line.contains(QLatin1Char(' '))) continue;
      // The characters of `line` that fit in a line of the page: its length less the edits beyond the difference
      // in length (a part of a page line misses the rest of it).
      qsizetype fitting = 0;
      for (const QString& truth : grab.page) {
        const qsizetype edits = truth.size() - charactersRight(truth, line);
        fitting = std::max(fitting, line.size() - (edits - std::abs(truth.size() - line.size())));
      }
      EXPECT_GE(fitting * 2, line.size()) << "first line cut " << cut << " px in: " << line.toStdString();
    }
  }
}

// The helper process of the real executable reads interface text at least as well as the recogniser's own
// command line on the same images.
TEST(RealRecognition, TheHelperReadsInterfaceTextAsWellAsTheCommandLine) {
  auto probe = RecognitionHelper::Helper::start(pictavoExecutable);
  ASSERT_TRUE(probe);
  std::optional<QString> build;
  for (int i = 0; i < 120 && !build; ++i) {
    (*probe)->waitForArrival(250ms);
    const auto next = (*probe)->next();
    if (const auto* hello = std::get_if<RecognitionMessage>(&next)) build = hello->build;
  }
  (*probe)->end();
  ASSERT_TRUE(build) << "Pictavo --recognize sent no hello";
  RecognitionHelper::setBuildForTesting(*build);
  RecognitionHelper::setExecutableForTesting(pictavoExecutable);
  const auto restore = qScopeGuard([] {
    RecognitionHelper::setExecutableForTesting(std::nullopt);
    RecognitionHelper::resetForTesting();
  });

  const QString truth = interfaceTexts().mid(0, 3).join(QLatin1Char(' '));
  std::vector<QImage> images;
  for (const auto& [dark, size] : {std::pair{false, 11}, std::pair{false, 16}, std::pair{true, 11}, std::pair{true, 16}})
    images.push_back(renderedLines(interfaceTexts().mid(0, 3), size, dark, 40 * size));
  const QStringList peerReadings = commandLineReadings(images);
  ASSERT_EQ(peerReadings.size(), qsizetype(images.size())) << "the command line did not read the pictures";
  qsizetype ours = 0, peers = 0, total = 0;
  for (std::size_t k = 0; k < images.size(); ++k) {
    RecognitionCancellation token;
    const auto answer = RecognitionHelper::recognize(images[k], {QStringLiteral("en-US")}, false, token);
    ASSERT_TRUE(answer && *answer) << "the helper gave no result";
    ours += charactersRight(truth, (*answer)->plainText());
    peers += charactersRight(truth, peerReadings[qsizetype(k)]);
    total += truth.simplified().size();
  }
  RecordProperty("charactersRight", int(ours));
  RecordProperty("peerCharactersRight", int(peers));
  EXPECT_GE(ours, peers) << "ours " << ours << ", the command line " << peers << " of " << total;
}

}  // namespace
}  // namespace pictavo

