#include "media/scene/video_crop.h"
#include "media/scene/video_edit.h"
#include "media/scene/video_mask.h"
#include "platform/json/json_qt.h"

#include <gtest/gtest.h>

#include <limits>

namespace pictavo {
namespace {

constexpr double maskNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double maskInf = std::numeric_limits<double>::infinity();

void expectRect(const QRectF& actual, const QRectF& expected, const std::string& what) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-12) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-12) << what;
  EXPECT_NEAR(actual.width(), expected.width(), 1e-12) << what;
  EXPECT_NEAR(actual.height(), expected.height(), 1e-12) << what;
}

TEST(VideoMask, ReadsLeniently) {
  struct Row {
    const char* text;
    QRectF rect;
    VideoMask::Kind kind;
    double amount;
  };
  const QRectF fallback = VideoMask::defaultRect;
  const Row rows[] = {
      {R"({"start": 1, "end": 4})", fallback, VideoMask::Kind::blur, 0.6},
      {R"({"start": 1, "end": 4, "kind": "mosaic", "amount": 1.7})", fallback, VideoMask::Kind::blur, 1},
      {R"({"start": 1, "end": 4, "kind": "highlight", "amount": -0.2})", fallback, VideoMask::Kind::highlight, 0},
      {R"({"start": 1, "end": 4, "amount": "strong", "rect": "all"})", fallback, VideoMask::Kind::blur, 0.6},
      {R"({"start": 1, "end": 4, "rect": [[-0.2, 0.9], [0.5, 0.5]]})", {0, 0.5, 0.5, 0.5}, VideoMask::Kind::blur, 0.6},
      {R"({"start": 1, "end": 4, "rect": [[0.5, 0.5], [-0.2, 0.3]]})", {0.3, 0.5, 0.2, 0.3}, VideoMask::Kind::blur, 0.6},
      {R"({"start": 1, "end": 4, "rect": [[0.5, 0.5], [0, 0.3]]})", {0.5, 0.5, 0.02, 0.3}, VideoMask::Kind::blur, 0.6},
      {R"({"start": 1, "end": 4, "rect": [[0.5, 0.5], [3, 0.3]]})", {0, 0.5, 1, 0.3}, VideoMask::Kind::blur, 0.6},
  };
  for (const Row& row : rows) {
    const auto mask = VideoMask::fromJson(json::parse(row.text));
    ASSERT_TRUE(mask) << row.text;
    EXPECT_EQ(mask->start, 1);
    EXPECT_EQ(mask->end, 4);
    expectRect(mask->rect, row.rect, row.text);
    EXPECT_EQ(mask->kind, row.kind) << row.text;
    EXPECT_EQ(mask->amount, row.amount) << row.text;
    EXPECT_FALSE(mask->id.isNull());
  }
  for (const char* text : {R"({"start": 1})", R"({"start": 1, "end": null})", R"({"start": "1", "end": 4})", "[]"})
    EXPECT_FALSE(VideoMask::fromJson(json::parse(text))) << text;
}

TEST(VideoMask, WritesAllSixKeysAndReadsThemBack) {
  const VideoMask mask = VideoMask::make(2, 5, QRectF(0.1, 0.2, 0.3, 0.4), VideoMask::Kind::pixelate, 0.25);
  const nlohmann::json out = mask.toJson();
  EXPECT_EQ(out.size(), 6u);
  EXPECT_EQ(out["rect"], json::parse("[[0.1, 0.2], [0.3, 0.4]]"));
  EXPECT_EQ(out["kind"], "pixelate");
  EXPECT_EQ(VideoMask::fromJson(out), mask);
  EXPECT_EQ(VideoMask::make(0, 1, QRectF(maskNaN, 0, 1, 1), VideoMask::Kind::blur, maskInf).rect, VideoMask::defaultRect);
  EXPECT_EQ(VideoMask::make(0, 1, QRectF(maskNaN, 0, 1, 1), VideoMask::Kind::blur, maskInf).amount, 0.6);
}

TEST(VideoMask, FitsToTheRecording) {
  auto mask = [](double start, double end) { return VideoMask::make(start, end); };
  const std::vector<VideoMask> masks = {mask(-1, 0.1), mask(9.9, 20), mask(maskNaN, 3), mask(5, 2), mask(4, maskInf)};
  const auto fitted = VideoMask::clamped(masks, 10);
  ASSERT_EQ(fitted.size(), 3u);
  const std::pair<double, double> expected[] = {{0, 0.3}, {9.7, 10}, {5, 5.3}};
  for (std::size_t i = 0; i < fitted.size(); ++i) {
    EXPECT_DOUBLE_EQ(fitted[i].start, expected[i].first) << i;
    EXPECT_DOUBLE_EQ(fitted[i].end, expected[i].second) << i;
  }
  EXPECT_EQ(fitted[1].id, masks[1].id);
  for (double duration : {0.29, maskNaN, -4.0, maskInf * 0}) EXPECT_TRUE(VideoMask::clamped(masks, duration).empty());
}

// However many masks an edit's file or the renderer is given, it keeps the first ones up to the most it holds.
TEST(VideoMask, AnEditKeepsAtMostTheMostMasks) {
  std::vector<VideoMask> many;
  for (int i = 0; i < 2000; ++i) many.push_back(VideoMask::make(0, 10, QRectF(0, 0, 1, 1)));
  const auto fitted = VideoMask::clamped(many, 10);
  ASSERT_EQ(fitted.size(), VideoMask::maxCount);
  EXPECT_EQ(fitted.back().id, many[VideoMask::maxCount - 1].id);
  VideoEdit edit;
  edit.masks = many;
  const auto read = VideoEdit::fromJson(edit.toJson());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->masks.size(), VideoMask::maxCount);
  EXPECT_EQ(read->masks.front().id, many.front().id);
}

TEST(VideoCrop, PixelGeometry) {
  struct Row {
    std::optional<QRectF> crop;
    QSizeF picture;
    QRectF pixels;
  };
  const Row rows[] = {
      {QRectF(0.25, 0.25, 0.5, 0.5), {1920, 1080}, {480, 270, 960, 540}},
      // 4.5 rounds away from zero; the crop keeps two pixels.
      {QRectF(0.45, 0, 0.1, 1), {10, 10}, {5, 0, 2, 10}},
      {QRectF(0.95, 0.5, 0.3, 0.5), {100, 100}, {70, 50, 30, 50}},
      {std::nullopt, {640, 480}, {0, 0, 640, 480}},
      {QRectF(0.25, 0.25, 0.5, 0.5), {1, 1}, {0, 0, 1, 1}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(VideoCrop::pixelRect(row.crop, row.picture), row.pixels) << row.picture.width();
    VideoEdit edit;
    edit.crop = row.crop;
    EXPECT_EQ(edit.croppedSize(row.picture), row.pixels.size());
  }
  expectRect(VideoCrop::unitRect(QRectF(0.45, 0, 0.1, 1), {10, 10}), {0.5, 0, 0.2, 1}, "snapped");
  for (QSizeF odd : {QSizeF(1, 1), QSizeF(maskNaN, 100), QSizeF(maskInf, 100)})
    EXPECT_EQ(VideoCrop::unitRect(QRectF(0.25, 0.25, 0.5, 0.5), odd), QRectF(0, 0, 1, 1)) << odd.width();
  VideoEdit edit;
  edit.crop = QRectF(0.25, 0.25, 0.5, 0.5);
  EXPECT_EQ(edit.croppedSize({maskNaN, 100}).height(), 100);
}

}  // namespace
}  // namespace pictavo
