#include "video/editor/video_editor_stage.h"

#include "mainui/test_input.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testing::sendClick;
using testing::sendMouse;

struct VideoEditorStageTest : ::testing::Test {
  VideoEditorStage stage;
  int clicks = 0;
  std::vector<std::pair<QPointF, bool>> drags;
  void SetUp() override {
    stage.resize(1000, 600);
    stage.onClick = [this] { ++clicks; };
    stage.onDragBubble = [this](QPointF vector, bool ended) { drags.emplace_back(vector, ended); };
  }
};

TEST_F(VideoEditorStageTest, OnlyASingleClickOnThePictureCounts) {
  sendClick(&stage, QPoint(500, 300));
  EXPECT_EQ(clicks, 1);
  sendClick(&stage, QPoint(10, 10));  // the dark margin
  EXPECT_EQ(clicks, 1);
  // A double click: its first click counts, the second does not.
  sendClick(&stage, QPoint(500, 300));
  sendMouse(&stage, QEvent::MouseButtonDblClick, QPoint(500, 300));
  sendMouse(&stage, QEvent::MouseButtonRelease, QPoint(500, 300));
  EXPECT_EQ(clicks, 2);
  sendClick(&stage, QPoint(500, 300));
  EXPECT_EQ(clicks, 3);
}

TEST_F(VideoEditorStageTest, ADragFromTheBubbleMovesItInFractionsOfThePictureAndIsNoClick) {
  // The picture is (28, 34, 944, 532); the bubble a 160 × 90 canvas-pixel square near the bottom right.
  stage.setCanvasSize(QSizeF(1600, 900));
  stage.bubbleRect = [] { return std::optional(QRectF(1300, 700, 200, 150)); };
  const QRect picture = stage.pictureRect();
  const QPoint onBubble(picture.x() + picture.width() * 1400 / 1600, picture.y() + picture.height() * 775 / 900);
  sendMouse(&stage, QEvent::MouseButtonPress, onBubble);
  sendMouse(&stage, QEvent::MouseMove, onBubble + QPoint(picture.width() / 2, -picture.height() / 4));
  sendMouse(&stage, QEvent::MouseButtonRelease, onBubble + QPoint(picture.width() / 2, -picture.height() / 4));
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_NEAR(drags[0].first.x(), 0.5, 0.002);
  EXPECT_NEAR(drags[0].first.y(), -0.25, 0.002);
  EXPECT_FALSE(drags[0].second);
  EXPECT_TRUE(drags[1].second);
  EXPECT_EQ(clicks, 0);
  // Without a bubble to drag (while playing), the same press is a click.
  stage.bubbleRect = [] { return std::optional<QRectF>(); };
  sendClick(&stage, onBubble);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace pictavo
