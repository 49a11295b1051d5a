#include "media/scene/video_mask.h"

#include "media/scene/video_scene_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace scenetest;

TEST(VideoMaskRendering, WeightsOverTime) {
  const VideoMask blur = VideoMask::make(2, 5, VideoMask::defaultRect, VideoMask::Kind::blur);
  const VideoMask highlight = VideoMask::make(2, 5, VideoMask::defaultRect, VideoMask::Kind::highlight);
  struct Row {
    double t;
    std::optional<double> blur, highlight;
  };
  const Row rows[] = {{1.99, {}, {}}, {2.0, 1.0, {}}, {2.1, 1.0, 0.5}, {2.2, 1.0, 1.0},
                      {4.8, 1.0, 1.0}, {4.9, 1.0, 0.5}, {5.0, {}, {}}};
  for (const Row& row : rows) {
    EXPECT_EQ(blur.weight(row.t).has_value(), row.blur.has_value()) << row.t;
    const auto w = highlight.weight(row.t);
    ASSERT_EQ(w.has_value(), row.highlight.has_value()) << row.t;
    if (w) { EXPECT_NEAR(*w, *row.highlight, 1e-9) << row.t; }
  }
}

TEST(VideoMaskRendering, BlurChangesOnlyItsRegionWhileActive) {
  const QImage card = testCard();
  const std::vector masks{VideoMask::make(2, 5, QRectF(0.25, 0.25, 0.5, 0.5), VideoMask::Kind::blur)};
  const QImage before = VideoMask::apply(masks, card, 1.9);
  EXPECT_EQ(before.constBits(), card.constBits());  // not even copied
  const QImage during = VideoMask::apply(masks, card, 2.0);
  EXPECT_GT(changedPixels(during, card), 100);
  EXPECT_EQ(changedPixels(during.copy(0, 0, 320, 40), card.copy(0, 0, 320, 40), 0), 0);
  EXPECT_EQ(VideoMask::apply(masks, card, 5.0).constBits(), card.constBits());
}

TEST(VideoMaskRendering, HighlightDimsAroundItsHoles) {
  const QImage white = solid({200, 100}, Qt::white);
  const VideoMask a = VideoMask::make(0, 10, QRectF(0.1, 0.1, 0.2, 0.4), VideoMask::Kind::highlight, 0);
  const VideoMask b = VideoMask::make(0, 10, QRectF(0.6, 0.1, 0.2, 0.4), VideoMask::Kind::highlight, 1);
  const QImage out = VideoMask::apply({a, b}, white, 5);
  // The stronger highlight sets the dimming: 1 - (1 - 0.75)^2.2 = 0.9526 of black.
  EXPECT_NEAR(qRed(out.pixel(100, 80)), 255 * (1 - 0.9526), 1.5);
  EXPECT_EQ(out.pixel(40, 30), qRgb(255, 255, 255));
  EXPECT_EQ(out.pixel(140, 30), qRgb(255, 255, 255));
}

TEST(VideoMaskRendering, HighlightOverABlurShowsTheBlurUndimmed) {
  const QImage card = testCard();
  const QRectF area(0.3, 0.3, 0.4, 0.4);
  const auto blurred = VideoMask::apply({VideoMask::make(0, 10, area, VideoMask::Kind::blur)}, card, 5);
  const auto both = VideoMask::apply({VideoMask::make(0, 10, area, VideoMask::Kind::blur),
                                      VideoMask::make(0, 10, area, VideoMask::Kind::highlight)},
                                     card, 5);
  EXPECT_EQ(both.pixel(160, 90), blurred.pixel(160, 90));
  EXPECT_LT(qRed(both.pixel(10, 10)), qRed(card.pixel(10, 10)) / 2);
}

TEST(VideoMaskRendering, PixelateMakesCellsFromTheRegionCorner) {
  QImage ramp(200, 100, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ramp.setPixel(x, y, qRgb(x, y * 2, 0));
  // Amount 0 on a short side of 100: cells of max(4, 1) = 4 pixels from (20, 10).
  const auto out = VideoMask::apply({VideoMask::make(0, 10, QRectF(0.1, 0.1, 0.5, 0.5), VideoMask::Kind::pixelate, 0)},
                                    ramp, 1);
  EXPECT_EQ(out.pixel(20, 10), out.pixel(23, 13));
  EXPECT_NE(out.pixel(23, 10), out.pixel(24, 10));
  EXPECT_EQ(out.pixel(19, 10), ramp.pixel(19, 10));
}

// The masks drawn one after another, each on its own: the frame as the list draws it, mask by mask.
QImage oneByOne(const std::vector<VideoMask>& masks, const QImage& frame, double t) {
  QImage picture = frame;
  for (const VideoMask& mask : masks) picture = VideoMask::apply({mask}, picture, t);
  return picture;
}

VideoMask maskOver(QRectF rect, VideoMask::Kind kind, double amount = VideoMask::defaultAmount) {
  return VideoMask::make(0, 10, rect, kind, amount);
}

// The list draws the very pixels it draws mask by mask, whatever order the kinds come in: where two blurs
// overlap, the later one blurs the earlier one's result.
TEST(VideoMaskRendering, MasksDrawAsOneAfterAnother) {
  using Kind = VideoMask::Kind;
  const QImage frame = detailedFrame();
  const struct {
    const char* name;
    std::vector<VideoMask> masks;
  } cases[] = {
      {"apart, one kind and amount",
       {maskOver({0.05, 0.05, 0.2, 0.2}, Kind::blur), maskOver({0.5, 0.1, 0.3, 0.3}, Kind::blur),
        maskOver({0.1, 0.6, 0.3, 0.3}, Kind::blur)}},
      {"overlapping, one kind and amount",
       {maskOver({0.1, 0.1, 0.4, 0.4}, Kind::blur), maskOver({0.3, 0.3, 0.4, 0.4}, Kind::blur)}},
      {"overlapping, of other amounts and kinds",
       {maskOver({0.1, 0.1, 0.5, 0.5}, Kind::blur, 0.2), maskOver({0.3, 0.3, 0.5, 0.5}, Kind::blur, 0.9),
        maskOver({0.2, 0.2, 0.4, 0.4}, Kind::pixelate)}},
      {"a blur after a pixelation over it, a pixelation apart from all",
       {maskOver({0.1, 0.1, 0.3, 0.3}, Kind::blur), maskOver({0.2, 0.2, 0.3, 0.3}, Kind::pixelate),
        maskOver({0.3, 0.3, 0.3, 0.3}, Kind::blur), maskOver({0.7, 0.05, 0.2, 0.2}, Kind::pixelate)}},
      {"with a highlight",
       {maskOver({0.1, 0.1, 0.3, 0.3}, Kind::blur), maskOver({0.5, 0.5, 0.3, 0.3}, Kind::blur),
        maskOver({0.05, 0.05, 0.5, 0.5}, Kind::highlight)}},
  };
  for (const auto& c : cases) EXPECT_EQ(VideoMask::apply(c.masks, frame, 5), oneByOne(c.masks, frame, 5)) << c.name;
}

}  // namespace
}  // namespace pictavo
