#include "media/export/video_scene_compositor.h"

#include "media/export/video_edit_composition.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace pictavo {
namespace {

struct Outcomes {
  std::mutex lock;
  std::condition_variable changed;
  int finished = 0, cancelled = 0, failed = 0;

  void wait(int total) {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return finished + cancelled + failed >= total; });
  }
};

VideoSceneCompositor::Request request(std::shared_ptr<VideoSceneSource> scene, const std::shared_ptr<Outcomes>& seen,
                                      QImage recorded) {
  VideoSceneCompositor::Request r;
  r.scene = std::move(scene);
  r.recorded = std::move(recorded);
  r.size = {32, 18};
  auto bump = [seen](int Outcomes::*field) {
    std::lock_guard guard(seen->lock);
    ++(seen.get()->*field);
    seen->changed.notify_all();
  };
  r.finished = [bump](QImage, VideoColorTags) { bump(&Outcomes::finished); };
  r.cancelled = [bump] { bump(&Outcomes::cancelled); };
  r.failed = [bump](VideoExportError) { bump(&Outcomes::failed); };
  return r;
}

TEST(VideoSceneCompositor, CancelEndsQueuedRequestsOnly) {
  const auto renderer = std::make_shared<const VideoSceneRenderer>(
      VideoEdit{}, VideoSceneRenderer::Source{nullptr, nullptr, VideoColorRange::standard, nullptr, {32, 18}, 5});
  auto scene = std::make_shared<VideoSceneSource>(renderer, renderer->timeMap(), QTransform(), 8);
  QImage frame(32, 18, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::red);
  auto seen = std::make_shared<Outcomes>();
  VideoSceneCompositor compositor(VideoColorRange::standard);
  std::mutex gate;
  std::promise<void> entered;
  // Hold the queue inside a first request so that the next ones are still waiting when the cancel comes.
  std::unique_lock held(gate);
  auto blocking = request(scene, seen, frame);
  const auto done = blocking.finished;
  blocking.finished = [&gate, &entered, done](QImage image, VideoColorTags tags) {
    entered.set_value();
    std::lock_guard wait(gate);
    done(std::move(image), tags);
  };
  compositor.start(std::move(blocking));
  entered.get_future().wait();
  compositor.start(request(scene, seen, frame));
  compositor.start(request(scene, seen, frame));
  compositor.cancelAll();
  compositor.start(request(scene, seen, frame));
  compositor.start(request(scene, seen, QImage()));  // no source frame: an error, never a silent drop
  held.unlock();
  seen->wait(5);
  EXPECT_EQ(seen->finished, 2);
  EXPECT_EQ(seen->cancelled, 2);
  EXPECT_EQ(seen->failed, 1);
}

TEST(VideoSceneSource, ASwappedRendererDrawsTheNextFrames) {
  const VideoSceneRenderer::Source source{nullptr, nullptr, VideoColorRange::standard, nullptr, {32, 18}, 5};
  VideoEdit padded;
  VideoLook look;
  look.padding = 0.2;
  look.background = QStringLiteral("#00FF00");
  padded.look = look;
  auto plain = std::make_shared<const VideoSceneRenderer>(VideoEdit{}, source);
  VideoSceneSource scene(plain, plain->timeMap(), QTransform(), 8);
  QImage frame(32, 18, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::red);
  EXPECT_EQ(scene.frame(frame, std::nullopt, 1, {32, 18}).pixel(0, 0), qRgb(255, 0, 0));
  scene.setRenderer(std::make_shared<const VideoSceneRenderer>(padded, source));
  EXPECT_EQ(scene.frame(frame, std::nullopt, 1, {32, 18}).pixel(0, 0), qRgb(0, 255, 0));
  EXPECT_EQ(scene.frameDuration(), 0);  // no motion blur until a composition is prepared
  EXPECT_EQ(VideoEditComposition::prepare(scene, 240), 120);
  EXPECT_DOUBLE_EQ(scene.frameDuration(), 1.0 / 120);
  // A frame stored turned a quarter is drawn upright.
  VideoSceneSource turned(plain, plain->timeMap(), QTransform().rotate(90), 8);
  QImage tall(18, 32, QImage::Format_ARGB32_Premultiplied);
  tall.fill(Qt::blue);
  EXPECT_EQ(turned.frame(tall, std::nullopt, 1, {32, 18}).pixel(16, 9), qRgb(0, 0, 255));
}

}  // namespace
}  // namespace pictavo
