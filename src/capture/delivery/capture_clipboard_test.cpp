#include "capture/delivery/capture_actions.h"

#include "capture/delivery/delivery_test_support.h"
#include "capture/store/capture_work.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

TEST(PinFrame, APinIsNeverEnlargedAndCoversAtMostSeventyPercent) {
  const QRectF visible(0, 25, 1440, 875);
  const struct {
    QSizeF image;
    double scale;
  } rows[] = {
      {{4000, 3000}, 0.7 * 875 / 3000},  // about 0.204: the height decides
      {{200, 100}, 1},
      {{3000, 100}, 0.7 * 1440 / 3000},  // the width decides
  };
  for (const auto& row : rows) {
    const QRectF frame = CaptureActions::pinFrame(row.image, visible);
    EXPECT_NEAR(frame.width(), row.image.width() * row.scale, 1e-9);
    EXPECT_NEAR(frame.height(), row.image.height() * row.scale, 1e-9);
    EXPECT_EQ(frame.center(), visible.center()) << "centred";
  }
  EXPECT_NEAR(0.7 * 875 / 3000, 0.204, 0.001);
}

struct Copying : DeliveryFixture {
  Copying() {
    EXPECT_TRUE(writeNow(store, document));
  }
};

TEST_F(Copying, ASmallEntryIsOnTheClipboardBeforeTheCallReturnsALargerOneLater) {
  std::optional<std::optional<PlatformError>> done;
  CaptureActions::copy(document.id, store, [&](std::optional<PlatformError> error) { done = error; });
  ASSERT_TRUE(done);
  EXPECT_FALSE(*done);
  const QImage copied = QImage::fromData(clipboardPNG(), "PNG");
  EXPECT_EQ(copied.convertToFormat(QImage::Format_ARGB32), coordinateImage(40, 30));

  done.reset();
  QGuiApplication::clipboard()->clear();
  auto release = CaptureWork::hold();
  CaptureActions::copy(document.id, store, [&](std::optional<PlatformError> error) { done = error; });
  EXPECT_FALSE(done) << "work is pending, so the copy is queued";
  release();
  ASSERT_TRUE(processEventsUntil([&] { return done.has_value(); }));
  EXPECT_FALSE(*done);
  EXPECT_FALSE(clipboardPNG().isEmpty());
}

// The picture of an item that links out of the history is not the item's: its bytes never reach the clipboard.
TEST_F(Copying, APictureThatLinksOutOfTheHistoryIsNotCopied) {
  std::filesystem::copy_file(store.imageURL(document.id), outside);
  std::filesystem::remove(store.imageURL(document.id));
  std::filesystem::create_symlink(outside, store.imageURL(document.id));
  QGuiApplication::clipboard()->clear();
  std::optional<std::optional<PlatformError>> done;
  CaptureActions::copy(document.id, store, [&](std::optional<PlatformError> error) { done = error; });
  ASSERT_TRUE(processEventsUntil([&] { return done.has_value(); }));
  EXPECT_TRUE(*done);
  EXPECT_TRUE(clipboardPNG().isEmpty());
}

TEST_F(Copying, CopyAsFileReportsWhetherTheFileReachedTheClipboard) {
  std::optional<std::optional<PlatformError>> done;
  CaptureActions::copyAsFile(document.id, store, [&](std::optional<PlatformError> error) { done = error; });
  ASSERT_TRUE(done);
  EXPECT_FALSE(*done);
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasUrls());

  done.reset();
  QGuiApplication::clipboard()->clear();
  CaptureActions::copyAsFile(QUuid::createUuid(), store, [&](std::optional<PlatformError> error) { done = error; });
  ASSERT_TRUE(done);
  EXPECT_TRUE(*done) << "a capture that is gone is not reported as copied";
  const QMimeData* left = QGuiApplication::clipboard()->mimeData();
  EXPECT_FALSE(left && left->hasUrls());
}

TEST_F(Copying, TwoQuickCopiesFinishInOrderAndTheLaterOneWins) {
  CaptureDocument other = documentWith(QSize(20, 20), QSizeF(20, 20));
  std::vector<int> order;
  auto release = CaptureWork::hold();
  CaptureActions::copy(document, [&](std::optional<PlatformError> error) { order.push_back(error ? -1 : 1); });
  CaptureActions::copy(other, [&](std::optional<PlatformError> error) { order.push_back(error ? -2 : 2); });
  release();
  ASSERT_TRUE(processEventsUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(QImage::fromData(clipboardPNG(), "PNG").size(), QSize(20, 20));
}

TEST_F(Copying, RecognisedTextIsCopiedOnlyWhenThereIsSome) {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  EXPECT_EQ(CaptureActions::copyText(document.id, store), false);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  ASSERT_TRUE(store.setRecognizedText(QStringLiteral("Hello"), std::nullopt, document.id, [] { return true; }));
  EXPECT_EQ(CaptureActions::copyText(document.id, store), true);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hello"));
}

// The listing's entry is copied as it is: its metadata, megabytes with a long text, is not read again.
TEST_F(Copying, AListedEntrysTextIsCopiedWithoutReadingItsMetadataAgain) {
  ASSERT_TRUE(store.setRecognizedText(QStringLiteral("Listed text"), std::nullopt, document.id, [] { return true; }));
  const auto listed = store.entry(document.id);
  ASSERT_TRUE(listed);
  ASSERT_TRUE(std::filesystem::remove(store.folderURL(document.id) / CaptureFiles::metadata));
  EXPECT_EQ(CaptureActions::copyText(*listed), true);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Listed text"));
}

TEST_F(Copying, PinningRendersTheCaptureAtItsPointSize) {
  std::optional<QSizeF> pinned;
  DeliveryHooks::shared().pin = [&](const QImage& image, QSizeF points, const QUuid& id, const QRectF&) {
    EXPECT_EQ(id, document.id);
    EXPECT_EQ(image.size(), QSize(40, 30));
    pinned = points;
  };
  std::optional<std::optional<PlatformError>> done;
  CaptureActions::pin(document, [&](std::optional<PlatformError> error) { done = error; });
  ASSERT_TRUE(done && !*done);
  EXPECT_EQ(pinned, QSizeF(40, 30));
}

TEST_F(Copying, PinningWithoutPinsSaysSoByName) {
  DeliveryHooks::shared().pin = nullptr;
  std::optional<std::pair<QString, std::optional<QString>>> toast;
  DeliveryHooks::shared().showToast = [&](const QString& title, const std::optional<QString>& detail, const QString&,
                                          double) { toast = std::pair(title, detail); };
  std::optional<std::optional<PlatformError>> done;
  CaptureActions::pin(document, [&](std::optional<PlatformError> error) { done = error; });
  ASSERT_TRUE(done && !*done);
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->first, QStringLiteral("Not available yet"));
  EXPECT_EQ(toast->second, QStringLiteral("Pins"));
}

}  // namespace
}  // namespace pictavo
