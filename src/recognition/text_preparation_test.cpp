#include "recognition/text_preparation.h"

#include "recognition/in_process_recognition.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/testing/recognition_images.h"
#include "platform/testing/source_path.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo {
namespace {

// Interface text the recogniser reads as it is stays at its size (scaling costs time in proportion to the
// pixels); smaller text is scaled up; light text on dark is inverted either way.
TEST(TextPreparation, ScalesOnlyTextTooSmallToRead) {
  const struct {
    int pixelSize;
    bool dark;
    int scale;
  } rows[] = {{13, false, 1}, {16, true, 1}, {24, false, 1}, {9, false, 2}, {9, true, 2}, {6, false, 4}};
  for (const auto& row : rows) {
    const QImage image = testing::renderedLines(testing::interfaceTexts(), row.pixelSize, row.dark, 60 * row.pixelSize);
    const TextPreparation preparation = TextPreparation::measure(TextPreparation::greyImage(image));
    EXPECT_EQ(preparation.scale, row.scale) << row.pixelSize << " px";
    EXPECT_EQ(preparation.columnScale, row.scale) << row.pixelSize << " px";
    EXPECT_EQ(preparation.invert, row.dark) << row.pixelSize << " px";
  }
}

QImage testImage(const char* name) {
  return QImage(QString::fromStdString((testsupport::sourceFolder(__FILE__) / "testdata" / name).string()));
}

// A terminal's bitmap font has hard edges and one-pixel strokes: read as it is down to 6x10, the size antialiased text
// reads at, and made twice as tall below it (5x8), where more would cost the text model time for no letter more; no
// wider, which would cost the text model as much again.
TEST(TextPreparation, ScalesOnlyBitmapFontsBelowSixByTen) {
  const struct {
    const char* grab;
    int scale;
  } rows[] = {{"xterm-6x13.png", 1}, {"xterm-7x14.png", 1}, {"xterm-8x13.png", 1}, {"xterm-6x10.png", 1},
              {"xterm-5x8-lines.png", 2}};
  for (const auto& row : rows) {
    const QImage grab = testImage(row.grab);
    ASSERT_FALSE(grab.isNull()) << row.grab;
    const TextPreparation preparation = TextPreparation::measure(TextPreparation::greyImage(grab));
    EXPECT_TRUE(preparation.bitmap) << row.grab;
    EXPECT_EQ(preparation.scale, row.scale) << row.grab;
    EXPECT_EQ(preparation.columnScale, 1) << row.grab;
    EXPECT_EQ(preparation.apply(TextPreparation::greyImage(grab)).size(), QSize(grab.width(), grab.height() * row.scale))
        << row.grab;
  }
  const QImage smooth = testing::renderedLines(testing::interfaceTexts(), 13, false, 60 * 13);
  EXPECT_FALSE(TextPreparation::measure(TextPreparation::greyImage(smooth)).bitmap);
}

// A line height measured on the whole picture holds for a part of it: a band of few lines, some touching, measures
// two lines for one.
TEST(TextPreparation, TakesAKnownLineHeight) {
  const QImage grey = TextPreparation::greyImage(testImage("xterm-5x8-lines.png"));
  EXPECT_EQ(TextPreparation::measure(grey, 15).scale, 1);
  EXPECT_EQ(TextPreparation::measure(grey, 15).lineHeight, 15);
  EXPECT_EQ(TextPreparation::measure(grey).scale, 2);
}

// Bands of a terminal's lines: next to each other over the whole content, at most as many as asked and only as many
// as its lines fill (a band of fewer lines reads worse: the layout measures its lines on too few), each cut beside a
// blank row, so no line is split.
TEST(TextPreparation, CutsATerminalIntoBandsOfWholeLines) {
  const struct {
    const char* grab;
    int copies;  // one below the other: a taller terminal
    int most;
    std::size_t bands;
  } rows[] = {{"xterm-6x13.png", 3, 4, 4}, {"xterm-6x13.png", 3, 2, 2}, {"xterm-6x10.png", 2, 9, 3},
              {"xterm-8x13.png", 3, 1, 1}, {"xterm-6x13.png", 1, 4, 1}, {"xterm-5x8-lines.png", 1, 4, 1}};
  for (const auto& row : rows) {
    const QImage grab = TextPreparation::greyImage(testImage(row.grab));
    QImage grey(grab.width(), grab.height() * row.copies, QImage::Format_Grayscale8);
    QPainter painter(&grey);
    for (int k = 0; k < row.copies; ++k) painter.drawImage(0, k * grab.height(), grab);
    painter.end();
    const TextPreparation preparation = TextPreparation::measure(grey);
    const std::vector<QRect> bands = preparation.lineBands(grey, row.most);
    ASSERT_EQ(bands.size(), row.bands) << row.grab << ", at most " << row.most;
    EXPECT_EQ(bands.front().top(), preparation.content.top()) << row.grab;
    EXPECT_EQ(bands.back().bottom(), preparation.content.bottom()) << row.grab;
    for (std::size_t i = 1; i < bands.size(); ++i) {
      EXPECT_EQ(bands[i].top(), bands[i - 1].bottom() + 1) << row.grab;
      const auto blank = [&](int y) {
        const uchar* line = grey.constScanLine(y);
        const auto [darkest, lightest] = std::minmax_element(line + bands[i].left(), line + bands[i].right() + 1);
        return *lightest - *darkest <= 12;
      };
      EXPECT_TRUE(blank(bands[i].top() - 1) || blank(bands[i].top())) << row.grab << ": a line across row " << bands[i].top();
    }
  }
}

// A short area of a terminal dragged quickly, its sides through the window's frame (or past one side onto the
// desktop) and its top inside the title bar: the frame is left out however few lines lie between, and its text reads
// at least as the command line reads it. Counted as a whole picture, the sides' ink made every row a line of marks.
TEST(TextPreparation, LeavesOutTheFrameOfAShortArea) {
  const QString page = QStringLiteral(
      "Meeting notes, 14.03.2026 at 10:30 in room B-12 Attendees: Ana, Bruno, Chloe, Dmitri (support@example.org) "
      "Budget: $1,250.75 approved; invoice #A-2291 pending. Path: /home/ana/projects/notes.txt and "
      "~/backup/2026-03-14.tar.gz Checksum: a1b2c3d4e5f60789 (sha256 prefix) Next steps: review the draft, send it by "
      "Friday, call Dmitri.");
  const struct {
    const char* grab;
    QRect content;
  } rows[] = {{"xterm-7x13-short-title-strip.png", QRect(QPoint(1, 8), QPoint(634, 99))},
              {"xterm-7x13-short-past-the-side.png", QRect(QPoint(1, 2), QPoint(634, 93))}};
  for (const auto& row : rows) {
    const QImage grab = testImage(row.grab);
    ASSERT_FALSE(grab.isNull()) << row.grab;
    EXPECT_EQ(TextPreparation::measure(TextPreparation::greyImage(grab)).content, row.content) << row.grab;
    RecognitionCancellation token;
    const auto read = CaptureRecognition::recognizeInProcess(grab, {QStringLiteral("en-US")}, false, token);
    ASSERT_TRUE(read) << row.grab;
    const QString peer = testing::commandLineReading(grab);
    EXPECT_GE(testing::charactersRight(page, read->plainText()), testing::charactersRight(page, peer))
        << row.grab << ":\n" << read->plainText().toStdString() << "\nthe command line:\n" << peer.toStdString();
  }
}

// A terminal's block cursor is blanked before reading (it reads as an unsure word, and takes the prompt with it);
// letters, however solid a part of them, are kept.
TEST(TextPreparation, BlanksABlockCursor) {
  QImage terminal = testImage("xterm-6x13.png").convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(terminal.isNull());
  const TextPreparation before = TextPreparation::measure(TextPreparation::greyImage(terminal));
  const QImage untouched = before.apply(TextPreparation::greyImage(terminal));
  TextPreparation asText = before;
  asText.bitmap = false;
  EXPECT_EQ(asText.apply(TextPreparation::greyImage(terminal)), untouched);
  const QRect cursor(terminal.width() - 20, terminal.height() - 15, 6, 13);
  QPainter(&terminal).fillRect(cursor, qGray(terminal.pixel(0, 0)) < 128 ? Qt::white : Qt::black);
  const QImage prepared = before.apply(TextPreparation::greyImage(terminal));
  EXPECT_EQ(prepared, untouched);
}

}  // namespace
}  // namespace pictavo
