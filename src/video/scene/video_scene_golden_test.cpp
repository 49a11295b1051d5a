#include "video/scene/video_scene_renderer.h"

#include "app/test_pictures.h"
#include "video/scene/video_scene_test_support.h"
#include "platform/testing/source_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace pictavo {
namespace {

using namespace scenetest;

const std::filesystem::path goldenFolder = testsupport::sourceFolder(__FILE__) / "testdata";

// Mean absolute channel difference: fonts and filters may move single pixels, not the picture.
double meanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

void expectGolden(const QImage& frame, const char* name) {
  frame.save(testing::picturePath(QStringLiteral("video-scene-%1.png").arg(QLatin1String(name))));
  const QString golden = QString::fromStdString((goldenFolder / (std::string(name) + ".png")).string());
  if (qEnvironmentVariableIsSet("PICTAVO_WRITE_GOLDEN")) frame.save(golden);
  const QImage expected(golden);
  ASSERT_FALSE(expected.isNull()) << "no golden frame " << golden.toStdString();
  ASSERT_EQ(expected.size(), frame.size());
  EXPECT_LT(meanDifference(frame.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32)),
            1.5)
      << name;
}

std::shared_ptr<RecordingEvents> busyRecording() {
  auto recorded = events(10);
  for (int i = 0; i <= 300; ++i) recorded->cursor.push_back({i / 30.0, 40 + i * 0.8, 40 + i * 0.3});
  recorded->clicks.push_back({4.8, 200, 100});
  recorded->keys.push_back({4.5, QStringLiteral("\u2318S")});
  recorded->camera = RecordingEvents::Camera{QStringLiteral("camera.mp4")};
  return recorded;
}

TEST(VideoSceneGolden, LookWithEveryOverlay) {
  VideoEdit edit;
  edit.look = framedLook();
  edit.cursor = VideoCursorStyle{};
  edit.clicks = VideoClickStyle{};
  edit.keys = VideoKeysStyle{};
  VideoBubble bubble;
  bubble.center = {0.85, 0.22};
  bubble.size = 0.3;
  edit.bubble = bubble;
  edit.masks = {VideoMask::make(4, 6, QRectF(0.05, 0.55, 0.3, 0.35), VideoMask::Kind::pixelate),
                VideoMask::make(4, 6, QRectF(0.55, 0.05, 0.4, 0.3), VideoMask::Kind::highlight)};
  const auto r = renderer(edit, busyRecording(), 10);
  const QImage camera = solid({128, 96}, QColor(250, 140, 30));
  expectGolden(r.render(testCard(), camera, 5.0, {320, 180}, 0), "look-overlays");
}

TEST(VideoSceneGolden, ZoomWithPointerAndBlur) {
  VideoEdit edit;
  VideoZoom zoom;
  zoom.start = 1, zoom.end = 8, zoom.scale = 2, zoom.focus = QPointF(0.3, 0.4);
  edit.zooms = std::vector{zoom};
  edit.cursor = VideoCursorStyle{};
  edit.masks = {VideoMask::make(4, 6, QRectF(0.2, 0.3, 0.2, 0.2), VideoMask::Kind::blur)};
  const auto r = renderer(edit, busyRecording(), 10);
  expectGolden(r.render(testCard(), std::nullopt, 5.0, {320, 180}, 1.0 / 30), "zoom-pointer");
}

TEST(VideoSceneGolden, PhoneInAVerticalCanvas) {
  VideoEdit edit;
  VideoLook look;
  look.aspect = VideoAspect::vertical;
  look.background = QStringLiteral("#2C5364");
  look.padding = 0.05;
  look.device = VideoDevice{QStringLiteral("iPhone"), QStringLiteral("silver")};
  edit.look = look.normalized();
  const auto r = renderer(edit, nullptr, 10, {90, 180});
  const QSize canvas = r.canvasSize().toSize();
  expectGolden(r.render(testCard({90, 180}), std::nullopt, 1, canvas * 2, 0), "phone-vertical");
}

}  // namespace
}  // namespace pictavo
