#include "media/scene/video_bubble.h"
#include "media/scene/video_caption_options.h"
#include "platform/json/json_qt.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(VideoBubble, ReadsLenientlyAndLeavesOutAnAbsentCornerRadius) {
  const auto plain = VideoBubble::fromJson(json::parse("{}"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, VideoBubble{});
  EXPECT_FALSE(plain->toJson().contains("cornerRadius"));
  EXPECT_EQ(plain->effectiveCornerRadius(), 0.5);

  const auto clamped = VideoBubble::fromJson(json::parse(
      R"({"size": 0.9, "zoomedSize": 0.1, "center": [1.3, -0.2], "cornerRadius": 2, "shape": "roundedRect"})"));
  ASSERT_TRUE(clamped);
  EXPECT_EQ(clamped->size, 0.5);
  EXPECT_EQ(clamped->zoomedSize, 0.4);
  EXPECT_EQ(clamped->center, QPointF(1, 0));
  EXPECT_EQ(clamped->cornerRadius, 0.5);

  const auto odd = VideoBubble::fromJson(json::parse(R"({"center": [0.5], "size": "big", "shape": "star"})"));
  EXPECT_EQ(*odd, VideoBubble{});
  EXPECT_EQ(VideoBubble{.shape = CameraShape::roundedRect}.effectiveCornerRadius(), 0.16);
  EXPECT_FALSE(VideoBubble::fromJson(json::parse("[]")));
}

TEST(VideoBubble, SnapsIntoCorners) {
  const QSizeF canvas(1920, 1080);
  const VideoBubble bubble;
  const QPointF corner = bubble.cornerCenter(VideoBubble::Corner::bottomRight, canvas);
  EXPECT_NEAR(corner.x(), 1 - 167.4 / 1920, 1e-12);
  EXPECT_NEAR(corner.y(), 1 - 167.4 / 1080, 1e-12);
  EXPECT_EQ(bubble.corner(corner, canvas), VideoBubble::Corner::bottomRight);
  EXPECT_EQ(bubble.corner(corner - QPointF(0.006, 0), canvas), std::nullopt);
  for (auto c : {VideoBubble::Corner::topLeft, VideoBubble::Corner::topRight, VideoBubble::Corner::bottomLeft})
    EXPECT_EQ(bubble.corner(bubble.cornerCenter(c, canvas), canvas), c);
}

TEST(VideoBubble, StaysOnTheCanvas) {
  const VideoBubble bubble{.center = QPointF(1, 0), .size = 0.4};
  const VideoBubble kept = bubble.keptInside({2000, 1000});
  EXPECT_DOUBLE_EQ(kept.center.x(), 1 - 200.0 / 2000);
  EXPECT_DOUBLE_EQ(kept.center.y(), 200.0 / 1000);
  const VideoBubble inside{.center = QPointF(0.5, 0.6)};
  EXPECT_EQ(inside.keptInside({2000, 1000}), inside);
}

// A bottom-right bubble shrinks towards the canvas's bottom-right corner (origin at the bottom left).
TEST(VideoBubble, FrameShrinksTowardsItsCorner) {
  const QSizeF canvas(1920, 1080);
  const VideoBubble bubble{.center = QPointF(0.9, 0.85), .size = 0.25, .zoomedSize = 0.6};
  const QRectF out = bubble.frame(canvas, 0), in = bubble.frame(canvas, 1), half = bubble.frame(canvas, 0.5);
  EXPECT_EQ(out, QRectF(1593, 27, 270, 270));
  EXPECT_EQ(in.width(), 162);
  EXPECT_EQ(in.right(), out.right());
  EXPECT_EQ(in.y(), out.y());
  EXPECT_EQ(half.width(), 216);
  EXPECT_EQ(bubble.frame(canvas, 7), in);

  const VideoBubble topLeft{.center = QPointF(0.1, 0.1), .size = 0.25, .zoomedSize = 0.6};
  const QRectF a = topLeft.frame(canvas, 0), b = topLeft.frame(canvas, 1);
  EXPECT_EQ(a.x(), b.x());
  EXPECT_EQ(a.bottom(), b.bottom());
  const VideoBubble steady{.zoomedSize = 1};
  EXPECT_EQ(steady.frame(canvas, 1), steady.frame(canvas, 0));
}

TEST(VideoCaptionOptions, ReadKeyByKey) {
  const auto plain = VideoCaptionOptions::fromJson(json::parse("{}"));
  EXPECT_EQ(plain, VideoCaptionOptions{});
  const auto mixed = VideoCaptionOptions::fromJson(
      json::parse(R"({"shows": "yes", "burnsIn": null, "writesFiles": true, "style": "big"})"));
  EXPECT_EQ(mixed, (VideoCaptionOptions{.writesFiles = true}));
  const auto hidden = VideoCaptionOptions::fromJson(json::parse(R"({"shows": false, "style": 3})"));
  EXPECT_FALSE(hidden->shows);
  EXPECT_FALSE(hidden->burnsCaptions());
  EXPECT_FALSE(VideoCaptionOptions::fromJson(json::parse("\"on\"")));
}

TEST(CaptionStyle, ClampsWhatItReadsButWritesWhatItHolds) {
  struct Row {
    const char* text;
    CaptionStyle expected;
  };
  const Row rows[] = {
      {"{}", {}},
      {R"({"size": 0.5, "bottom": -1})", {.size = 0.08, .bottom = 0}},
      {R"({"size": 0.01, "bottom": 0.9, "highlightsWords": "no"})", {.size = 0.02, .bottom = 0.4}},
      {R"({"appearance": "grey", "position": "middle", "size": "big"})", {}},
      {R"({"appearance": "light", "position": "top", "highlightsWords": false})",
       {.appearance = CaptionStyle::Appearance::light, .highlightsWords = false, .position = CaptionStyle::Position::top}},
  };
  for (const Row& row : rows) EXPECT_EQ(CaptionStyle::fromJson(json::parse(row.text)), row.expected) << row.text;
  const CaptionStyle large{.size = 0.1};
  EXPECT_EQ(large.toJson()["size"], 0.1);
  EXPECT_EQ(CaptionStyle::fromJson(large.toJson())->size, 0.08);
}

}  // namespace
}  // namespace pictavo
