#include "capture/delivery/capture_print.h"

#include "capture/delivery/delivery_test_support.h"

#include "platform/paths/app_paths.h"

#include <QPainter>
#include <QPrinter>
#include <QProcess>

#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Pieces = std::vector<std::pair<double, double>>;

void expectPieces(const Pieces& actual, const Pieces& expected, const char* name) {
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].first, expected[i].first, 1e-6) << name << " piece " << i;
    EXPECT_NEAR(actual[i].second, expected[i].second, 1e-6) << name << " piece " << i;
  }
}

TEST(CapturePrint, SegmentsBreakInCleanBandsOrOverlapSlightly) {
  // 1569 reduced lines over 1569 points: one line per point.
  std::vector<float> busy(1568, 1.0f);
  std::vector<float> band = busy;
  for (int i = 690; i < 700; ++i) band[i] = 0;  // a clean band in the last fifth of page one
  std::vector<float> longBand = busy;
  for (int i = 100; i < 700; ++i) longBand[i] = 0;  // reaching back beyond that fifth
  const struct {
    const char* name;
    std::vector<float> costs;
    double length, page;
    Pieces pieces;
  } rows[] = {
      {"no clean band", busy, 1569, 770, {{0, 770}, {754.6, 1524.6}, {1509.2, 1569}}},
      {"no costs at all", {}, 1569, 770, {{0, 770}, {754.6, 1524.6}, {1509.2, 1569}}},
      {"clean band", band, 1569, 770, {{0, 695.5}, {695.5, 1465.5}, {1450.09, 1569}}},
      {"band cut where the fifth begins", longBand, 1569, 770, {{0, 658}, {658, 1428}, {1412.6, 1569}}},
      {"one page plus half a point", busy, 770.5, 770, {{0, 770.5}}},
      {"nothing to print", busy, 0, 770, {}},
      {"no page", busy, 100, 0, {}},
      // A page of 12 points or less used to restart where it began, forever.
      {"tiny page", {}, 30, 10, {{0, 10}, {5, 15}, {10, 20}, {15, 25}, {20, 30}}},
  };
  for (const auto& row : rows) {
    auto pieces = CapturePrint::segments(row.costs, row.length, row.page);
    if (std::string_view(row.name).starts_with("clean") || std::string_view(row.name).starts_with("band")) {
      ASSERT_FALSE(pieces.empty());
      EXPECT_NEAR(pieces[0].second, row.pieces[0].second, 1e-6) << row.name;
      EXPECT_GE(pieces[0].second, 616) << row.name;
      continue;
    }
    expectPieces(pieces, row.pieces, row.name);
  }
}

TEST(CapturePrint, EveryPieceMovesForwardWhateverThePage) {
  for (double page : {0.5, 1.0, 6.0, 12.0, 12.5, 100.0})
    for (const auto& costs : {std::vector<float>{}, std::vector<float>(50, 0.0f), std::vector<float>(50, 1.0f)}) {
      const auto pieces = CapturePrint::segments(costs, 200, page);
      ASSERT_FALSE(pieces.empty());
      for (std::size_t i = 1; i < pieces.size(); ++i) ASSERT_GT(pieces[i].first, pieces[i - 1].first) << page;
      EXPECT_DOUBLE_EQ(pieces.back().second, 200);
    }
}

TEST(CapturePrint, LayoutsRunDownOrAcrossAndNeverEnlarge) {
  const QSizeF page(523, 770);
  const CapturePrint::Lines none;
  const auto tall = CapturePrint::layout(none, QSizeF(1000, 3000), page);
  EXPECT_FALSE(tall.across);
  EXPECT_NEAR(tall.size.width(), 523, 1e-9);
  EXPECT_NEAR(tall.size.height(), 1569, 1e-9);
  EXPECT_EQ(tall.pages.size(), 3u);
  EXPECT_NEAR(tall.pages[1].top(), 754.6, 1e-9);

  const auto panorama = CapturePrint::layout(none, QSizeF(4000, 500), page);
  EXPECT_TRUE(panorama.across);
  EXPECT_EQ(panorama.size, QSizeF(4000, 500)) << "fits the page height at scale 1";
  for (const QRectF& piece : panorama.pages) EXPECT_LE(piece.width(), 523 + 1e-9);

  const auto small = CapturePrint::layout(none, QSizeF(200, 100), page);
  EXPECT_EQ(small.size, QSizeF(200, 100));
  EXPECT_EQ(small.pages, std::vector<QRectF>{QRectF(0, 0, 200, 100)});

  EXPECT_EQ(CapturePrint::layout(none, QSizeF(0, 100), page), CapturePrint::Layout{});
  EXPECT_EQ(CapturePrint::layout(none, QSizeF(100, 100), QSizeF(0, 770)), CapturePrint::Layout{});
}

TEST(CapturePrint, CutCostsFindTheBlankRowsBetweenLines) {
  QImage text(100, 40, QImage::Format_RGB32);
  text.fill(Qt::white);
  QPainter painter(&text);
  for (int y : {0, 30})
    for (int x = 0; x < 100; x += 2) painter.fillRect(x, y, 1, 10, Qt::black);  // busy stripes
  painter.end();
  const auto rows = CapturePrint::cutCosts(100, 40, true, text);
  ASSERT_EQ(rows.size(), 39u);
  EXPECT_EQ(rows[5], 1.0f) << "inside a busy line";
  EXPECT_LT(rows[20], CapturePrint::cleanCost) << "between the lines";
  EXPECT_TRUE(CapturePrint::cutCosts(100, 1, true, text).empty());
}

TEST(CapturePrint, AStoredPictureKeepsItsOwnDensity) {
  EXPECT_EQ(CapturePrint::pointSize(QSize(2000, 1000), 144, 1), QSizeF(1000, 500)) << "whatever the screen";
  EXPECT_EQ(CapturePrint::pointSize(QSize(2000, 1000), 144, 2), QSizeF(1000, 500));
  EXPECT_EQ(CapturePrint::pointSize(QSize(2000, 1000), 72, 2), QSizeF(1000, 500)) << "no density: the screen's scale";
  EXPECT_EQ(CapturePrint::pointSize(QSize(2000, 1000), 72, 1), QSizeF(2000, 1000));
}

QString pdfPages(const QString& file) {
  QProcess pdfinfo;
  pdfinfo.start(QStringLiteral("pdfinfo"), {file});
  if (!pdfinfo.waitForFinished(30'000)) return {};
  for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed();
  return {};
}

TEST(CapturePrint, ATallCaptureOnA4PrintsThreePages) {
  QImage image(1000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x ^ y) % 256));
  const QString file = QString::fromStdString((AppPaths::home() / "tall.pdf").string());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  printer.setPageSize(QPageSize(QPageSize::A4));
  CapturePrint::setUp(printer, QSizeF(1000, 3000));
  ASSERT_TRUE(CapturePrint::printPages(printer, image, QSizeF(1000, 3000), CapturePrint::lines(image)));
  EXPECT_EQ(pdfPages(file), QStringLiteral("3"));
}

// The preview opens over its window without holding the caller, and shows the pages the printout will have.
TEST(CapturePrint, ThePreviewIsWindowModalAndShowsThePrintedPages) {
  QImage image(1000, 3000, QImage::Format_RGB32);
  image.fill(Qt::white);
  const CapturePrint::Lines lines = CapturePrint::lines(image);
  QWidget window;
  window.show();
  QPointer<QPrintPreviewDialog> dialog = CapturePrint::run(image, QSizeF(1000, 3000), lines, "Tall", &window);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible()) << "run returned with the preview open";
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  auto* preview = dialog->findChild<QPrintPreviewWidget*>();
  ASSERT_NE(preview, nullptr);
  const QSizeF page = dialog->printer()->pageLayout().paintRect(QPageLayout::Point).size();
  const std::size_t pages = CapturePrint::layout(lines, QSizeF(1000, 3000), page).pages.size();
  ASSERT_GT(pages, 1u);
  EXPECT_TRUE(processEventsUntil([&] { return preview->pageCount() == int(pages); })) << preview->pageCount();
  dialog->close();
}

// Printing a listed capture reads only its picture, off the interface thread: its metadata is not read again.
struct ListedPrint : testsupport::DeliveryFixture {};

TEST_F(ListedPrint, AListedCaptureIsPrintedWithoutReadingItsMetadataAgain) {
  ASSERT_TRUE(writeNow(store, document));
  const auto listed = store.entry(document.id);
  ASSERT_TRUE(listed);
  ASSERT_TRUE(std::filesystem::remove(store.folderURL(listed->id) / CaptureFiles::metadata));
  QWidget window;
  window.show();
  CapturePrint::print(*listed, store, &window);
  QPointer<QPrintPreviewDialog> dialog;
  ASSERT_TRUE(processEventsUntil([&] {
    dialog = window.findChild<QPrintPreviewDialog*>();
    return dialog && dialog->isVisible();
  })) << "no preview for the listed capture";
  dialog->close();
}

}  // namespace
}  // namespace pictavo
