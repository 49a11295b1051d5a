#include "capture/delivery/quick_drag.h"
#include "capture/delivery/quickpanel/quick_capture_drag.h"
#include "capture/delivery/quickpanel/quick_capture_item.h"
#include "capture/delivery/quickpanel/quick_drawing.h"
#include "capture/delivery/quickpanel/quick_images.h"
#include "capture/delivery/quickpanel/quick_summary.h"
#include "capture/delivery/quickpanel/quick_video_preview.h"
#include "capture/store/capture_entry.h"
#include "platform/paths/app_paths.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(QuickSummary, CountsRecordingsThenScreenshots) {
  const struct {
    int recordings;
    int screenshots;
    const char* text;
  } rows[] = {
      {0, 0, "0 screenshots"},
      {1, 0, "1 recording"},
      {0, 1, "1 screenshot"},
      {2, 3, "2 recordings · 3 screenshots"},
      {1, 1, "1 recording · 1 screenshot"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(quickSummaryText(row.recordings, row.screenshots), QString::fromUtf8(row.text));
}

TEST(QuickSummary, ALongCaptureIsScrollingOrThreeTimesAsTallAsWide) {
  const struct {
    std::int64_t width;
    std::int64_t height;
    std::optional<CaptureKind> kind;
    bool isLong;
  } rows[] = {
      {1000, 3000, CaptureKind::area, true},
      {1000, 2999, CaptureKind::area, false},
      {1000, 500, CaptureKind::scrolling, true},
      {1000, 3000, std::nullopt, true},
  };
  for (const auto& row : rows) {
    CaptureEntry entry;
    entry.pixelWidth = row.width;
    entry.pixelHeight = row.height;
    entry.kind = row.kind;
    EXPECT_EQ(isLongCapture(&entry), row.isLong) << row.width << " x " << row.height;
  }
  EXPECT_FALSE(isLongCapture(nullptr));
}

TEST(QuickImages, ThePictureInPointsFollowsTheFilesDensity) {
  const auto folder = AppPaths::home();
  QImage picture(3000, 1500, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  picture.setDotsPerMeterX(int(std::lround(300 / 0.0254)));
  picture.setDotsPerMeterY(int(std::lround(300 / 0.0254)));
  const auto dense = folder / "dense.png";
  ASSERT_TRUE(picture.save(QString::fromStdString(dense.string()), "PNG"));
  const auto loaded = QuickImages::imageInPoints(dense);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->points, QSizeF(720, 360));

  // A file that says nothing of its density keeps its pixel size.
  const auto plain = folder / "plain.ppm";
  QImage small(300, 200, QImage::Format_RGB32);
  small.fill(Qt::gray);
  ASSERT_TRUE(small.save(QString::fromStdString(plain.string()), "PPM"));
  const auto plainLoaded = QuickImages::imageInPoints(plain);
  ASSERT_TRUE(plainLoaded);
  EXPECT_EQ(plainLoaded->points, QSizeF(300, 200));

  EXPECT_FALSE(QuickImages::imageInPoints(folder / "missing.png"));
}

TEST(QuickImages, AThumbnailIsBoundedOnItsLongerSide) {
  const auto file = AppPaths::home() / "tall.png";
  QImage tall(1200, 9000, QImage::Format_RGB32);
  tall.fill(Qt::white);
  ASSERT_TRUE(tall.save(QString::fromStdString(file.string())));
  const auto thumb = QuickImages::thumbnail(file, 1800);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->size(), QSize(240, 1800));
  EXPECT_EQ(QuickImages::thumbnail(file, 20000)->size(), QSize(1200, 9000)) << "never enlarged";
}

TEST(QuickCaptureDrag, TheDragImageIsAtMost220LongAndAtLeast24ASide) {
  const struct {
    QSizeF image;
    QSizeF view;
    QSizeF dragged;
  } rows[] = {
      {{4000, 1000}, {320, 196}, {220, 55}},
      {{100, 5}, {320, 196}, {100, 24}},
      {{0, 50}, {320, 196}, {220, 220 * 196.0 / 320}},
  };
  for (const auto& row : rows) EXPECT_EQ(QuickDrag::dragImageSize(row.image, row.view), row.dragged);
  EXPECT_FALSE(QuickCaptureDrag::movedBeyond({0, 0}, {3, 0}));
  EXPECT_TRUE(QuickCaptureDrag::movedBeyond({0, 0}, {3.01, 0}));
}

TEST(QuickDrawing, ALongCaptureIsDrawnTopAlignedWithAFadeWhenItDoesNotFit) {
  const auto cut = QuickDrawing::imagePlacement({100, 2000}, QRectF(0, 0, 300, 200), true, false, 0.34);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->drawn.width(), 102);
  EXPECT_EQ(cut->drawn.top(), 0);
  ASSERT_TRUE(cut->fade);
  EXPECT_EQ(cut->fade->height(), 70);
  EXPECT_EQ(cut->fade->bottom(), 200);

  const auto fits = QuickDrawing::imagePlacement({300, 100}, QRectF(0, 0, 300, 200), true, false, 0.34);
  ASSERT_TRUE(fits);
  EXPECT_FALSE(fits->fade) << "a long capture shorter than the rectangle is centred without fade";
  EXPECT_FALSE(QuickDrawing::imagePlacement({0, 10}, QRectF(0, 0, 300, 200), false, false, 0));

  const auto filled = QuickDrawing::imagePlacement({400, 100}, QRectF(0, 0, 64, 44), false, true, 0);
  EXPECT_EQ(filled->drawn.height(), 44) << "filling covers the rectangle";
}

TEST(QuickVideoPreview, ScrubbingPicksTheFrameUnderThePointer) {
  EXPECT_EQ(QuickVideoPreview::frameIndex(10, 1.0), 9u);
  EXPECT_EQ(QuickVideoPreview::frameIndex(10, 0.0), 0u);
  EXPECT_EQ(QuickVideoPreview::frameIndex(16, 0.5), 8u);

  QuickVideoPreview preview;
  preview.image = QImage(4, 4, QImage::Format_RGB32);
  preview.frames = std::vector<std::optional<QImage>>(10);
  (*preview.frames)[9] = QImage(2, 2, QImage::Format_RGB32);
  int started = 0;
  preview.onScrubStart = [&] { ++started; };
  preview.scrub(1.5);
  preview.scrub(0.99);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(*preview.scrubFraction(), 0.99);
  EXPECT_EQ(preview.shownImage()->size(), QSize(2, 2));
  preview.scrub(0.1);
  EXPECT_EQ(preview.shownImage()->size(), QSize(4, 4)) << "a frame not loaded yet shows the poster";
  preview.endScrub();
  EXPECT_FALSE(preview.scrubFraction());
}

TEST(QuickCaptureItem, TheMetaLineDropsTheTimeOnlyWhenSeveralFactsDoNotFit) {
  const QFont font;
  QuickCaptureItem item;
  item.pixelSize = QSizeF(1920, 1080);
  item.createdAt = QDateTime::currentDateTimeUtc();
  item.saving = QStringLiteral("35% smaller");
  EXPECT_EQ(item.metaLine(font, 2000), QStringLiteral("1920 × 1080 · 35% smaller · Just now"));
  EXPECT_EQ(item.metaLine(font, 40), QStringLiteral("1920 × 1080 · 35% smaller"));
  item.saving.reset();
  EXPECT_EQ(item.metaLine(font, 10), QStringLiteral("1920 × 1080 · Just now")) << "one fact keeps the time";

  item.frameCount = 12;
  EXPECT_TRUE(item.metaLine(font, 2000).contains(QStringLiteral("12 frames")));
  item.frameCount = 1;
  EXPECT_FALSE(item.metaLine(font, 2000).contains(QStringLiteral("frame")));

  QuickCaptureItem clip;
  clip.isRecording = true;
  clip.duration = 75;
  clip.byteCount = 1'500'000;
  clip.createdAt = QDateTime::currentDateTimeUtc();
  EXPECT_EQ(clip.metaLine(font, 2000), QStringLiteral("01:15 · 1.5 MB · Just now"));
}

}  // namespace
}  // namespace pictavo
