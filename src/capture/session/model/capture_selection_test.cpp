#include "capture/session/model/capture_selection.h"

#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

CaptureSelection windowSelection(QSize pixels) {
  CaptureSelection selection;
  selection.image = QImage(pixels, QImage::Format_RGB32);
  selection.image.fill(Qt::white);
  selection.logicalSize = QSizeF(pixels.width() / 2.0, pixels.height() / 2.0);
  selection.title = QStringLiteral("notes.txt");
  selection.kind = CaptureKind::window;
  selection.sourceApp = QStringLiteral("Editor");
  selection.windowShadow = WindowShadow{QRectF(10, 10, 80, 30), 5, true};
  return selection;
}

TEST(CaptureSelectionDocumentTest, KeepsTheImageAndShadowAndTakesTheDate) {
  const auto selection = windowSelection({200, 100});
  const QDateTime date = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  const auto document = selection.document(date);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->createdAt, date);
  EXPECT_EQ(document->windowShadow, selection.windowShadow);
  EXPECT_EQ(document->kind, CaptureKind::window);
  EXPECT_EQ(document->sourceApp, QStringLiteral("Editor"));
  EXPECT_EQ(document->logicalSize, QSizeF(100, 50));
  const auto base = document->decodeBaseImage();
  ASSERT_TRUE(base);
  EXPECT_EQ(base->convertToFormat(QImage::Format_RGB32), selection.image);
}

TEST(CaptureSelectionDocumentTest, BurnsThePointerIn) {
  auto selection = windowSelection({200, 100});
  QImage pointer(4, 4, QImage::Format_ARGB32);
  pointer.fill(Qt::black);
  selection.cursor = CursorSnapshot{pointer, QRectF(10, 5, 4, 4)};
  const auto document = selection.document(QDateTime::currentDateTimeUtc());
  ASSERT_TRUE(document);
  const auto base = document->decodeBaseImage();
  ASSERT_TRUE(base);
  EXPECT_EQ(base->pixelColor(21, 88), QColor(Qt::black));
  EXPECT_EQ(base->pixelColor(60, 40), QColor(Qt::white));
}

TEST(CaptureSelectionDocumentTest, LargeSelectionsGoThroughTheQueue) {
  for (const auto& [size, inline_] : {std::pair{QSize(2000, 2000), true}, std::pair{QSize(2001, 2000), false}}) {
    bool done = false;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    std::optional<QDateTime> created;
    windowSelection(size).makeDocument(false, [&](std::expected<CaptureDocument, CaptureError> document) {
      ASSERT_TRUE(document);
      created = document->createdAt;
      done = true;
    });
    const QDateTime afterCall = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(done, inline_) << size.width();
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_GE(*created, before);
    EXPECT_LE(*created, afterCall);  // the moment of the call, not of the end
  }
}

}  // namespace
}  // namespace pictavo
