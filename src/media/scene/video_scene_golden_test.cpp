#include "media/scene/video_scene_renderer.h"

#include "app/test_pictures.h"
#include "media/scene/video_scene_test_support.h"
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

using Precision = SceneRaster::Precision;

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

// The exact renderer is the reference: its frame matches the golden one, and the fast renderer's frame stays within
// what a viewer can see of it.
template <typename Render>
void expectGoldenAndFast(const char* name, const Render& render) {
  const QImage exact = render(Precision::exact);
  expectGolden(exact, name);
  const QImage fast = render(Precision::fast);
  fast.save(testing::picturePath(QStringLiteral("video-scene-%1-fast.png").arg(QLatin1String(name))));
  ASSERT_EQ(fast.size(), exact.size()) << name;
  EXPECT_GE(psnr(fast, exact), 45) << name;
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
  const QImage camera = solid({128, 96}, QColor(250, 140, 30));
  expectGoldenAndFast("look-overlays", [&](Precision precision) {
    return renderer(edit, busyRecording(), 10, {320, 180}, precision).render(testCard(), camera, 5.0, {320, 180}, 0);
  });
}

TEST(VideoSceneGolden, ZoomWithPointerAndBlur) {
  VideoEdit edit;
  VideoZoom zoom;
  zoom.start = 1, zoom.end = 8, zoom.scale = 2, zoom.focus = QPointF(0.3, 0.4);
  edit.zooms = std::vector{zoom};
  edit.cursor = VideoCursorStyle{};
  edit.masks = {VideoMask::make(4, 6, QRectF(0.2, 0.3, 0.2, 0.2), VideoMask::Kind::blur)};
  expectGoldenAndFast("zoom-pointer", [&](Precision precision) {
    return renderer(edit, busyRecording(), 10, {320, 180}, precision)
        .render(testCard(), std::nullopt, 5.0, {320, 180}, 1.0 / 30);
  });
}

TEST(VideoSceneGolden, PhoneInAVerticalCanvas) {
  VideoEdit edit;
  VideoLook look;
  look.aspect = VideoAspect::vertical;
  look.background = QStringLiteral("#2C5364");
  look.padding = 0.05;
  look.device = VideoDevice{QStringLiteral("iPhone"), QStringLiteral("silver")};
  edit.look = look.normalized();
  expectGoldenAndFast("phone-vertical", [&](Precision precision) {
    const auto r = renderer(edit, nullptr, 10, {90, 180}, precision);
    return r.render(testCard({90, 180}), std::nullopt, 1, r.canvasSize().toSize() * 2, 0);
  });
}

// Every frame of a typical edit through its zoom's moves, where motion blur composes several scenes a frame and the
// layer is resampled: the fast frames stay within what a viewer can see of the exact ones, at the export's size
// and at the preview's.
TEST(VideoSceneGolden, FastFramesOfATypicalEditStayWithin45Db) {
  const QSize source(480, 270);
  auto recorded = events(10);
  recorded->source.frame = {0, 0, 480, 270};
  recorded->source.videoSize = {480, 270};
  for (int i = 0; i <= 600; ++i) recorded->cursor.push_back({i / 60.0, 40 + i * 0.6, 60 + i * 0.25});
  const VideoEdit edit = typicalEdit();
  const auto exact = renderer(edit, recorded, 10, source, Precision::exact);
  const auto fast = renderer(edit, recorded, 10, source, Precision::fast);
  const QImage card = testCard(source);
  int blurred = 0;
  // Frame after frame at one size, as a playback or an export draws them.
  for (const QSize size : {source, QSize(240, 135)}) {
    for (int frame = 54; frame <= 246; ++frame) {
      if (frame > 84 && frame < 216 && frame % 16 != 0) continue;  // the held zoom: a few frames stand for all
      const double t = frame / 30.0;
      blurred += exact.samples(t, size, 1.0 / 30, VideoSceneRenderer::defaultSampleLimit).scene.size() > 1;
      const QImage a = exact.render(card, std::nullopt, t, size, 1.0 / 30);
      const QImage b = fast.render(card, std::nullopt, t, size, 1.0 / 30);
      ASSERT_EQ(b.size(), a.size());
      EXPECT_GE(psnr(b, a), 45) << "frame " << frame << " at " << size.width() << " wide";
    }
  }
  EXPECT_GT(blurred, 20);  // the moves were blurred, so those frames were compared
}

}  // namespace
}  // namespace pictavo
