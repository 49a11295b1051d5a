#include "media/scene/video_scene_renderer.h"

#include "media/scene/video_scene_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace scenetest;

// The bubble on black: white border ring, camera inside, square corners of its rectangle left alone.
TEST(VideoSceneBubble, BorderAndRoundShape) {
  const QImage camera = solid({1280, 720}, QColor(0, 0, 255));
  struct Row {
    double side;
    int border;
  };
  for (const Row row : {Row{300, 5}, Row{40, 1}}) {
    VideoBubble bubble;
    bubble.shape = CameraShape::roundedRect;
    bubble.cornerRadius = 0;  // square, so the border is easy to find
    const QRectF rect(50, 50, row.side, row.side);
    const QImage out = VideoSceneRenderer::drawBubble(bubble, camera, solid({400, 400}, Qt::black), rect);
    const int top = 400 - 50 - int(row.side);  // rows from the top
    const int middle = 50 + int(row.side) / 2;
    // Border pixels are 85 % white; the first pixel inside is the camera.
    EXPECT_GT(qRed(out.pixel(middle, top + row.border - 1)), 200) << row.side;
    EXPECT_EQ(qBlue(out.pixel(middle, top + row.border)), 255) << row.side;
    EXPECT_LT(qRed(out.pixel(middle, top + row.border)), 10) << row.side;
  }
}

TEST(VideoSceneBubble, CircleLeavesCornersAndMirrors) {
  QImage camera = solid({200, 100}, Qt::red);
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) camera.setPixel(x, y, qRgb(0, 255, 0));  // right half green
  VideoBubble bubble;  // circle, mirrored
  const QImage out = VideoSceneRenderer::drawBubble(bubble, camera, solid({300, 300}, Qt::black), {50, 50, 200, 200});
  EXPECT_LT(qRed(out.pixel(52, 52)) + qGreen(out.pixel(52, 52)), 60);  // a corner of the square: shadow at most
  // Mirrored, the camera's right (green) half shows on the bubble's left.
  EXPECT_GT(qGreen(out.pixel(100, 150)), 200);
  EXPECT_GT(qRed(out.pixel(200, 150)), 200);
  bubble.mirrors = false;
  const QImage plain = VideoSceneRenderer::drawBubble(bubble, camera, solid({300, 300}, Qt::black), {50, 50, 200, 200});
  EXPECT_GT(qRed(plain.pixel(100, 150)), 200);
  EXPECT_GT(qGreen(plain.pixel(200, 150)), 200);
  // Too small a bubble is not drawn.
  const QImage none = solid({300, 300}, Qt::black);
  EXPECT_EQ(VideoSceneRenderer::drawBubble(bubble, camera, none, {50, 50, 3, 3}), none);
}

}  // namespace
}  // namespace pictavo
