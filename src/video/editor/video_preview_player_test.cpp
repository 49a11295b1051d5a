#include "video/editor/video_preview_player.h"

#include "media/export/movie_export_test_support.h"
#include "media/export/movie_reader.h"
#include "media/export/video_scene_source.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"

#include <QImage>

#include <gtest/gtest.h>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// A paused player over a whole plain recording whose look the test changes, as the editor's Look sliders do.
struct PausedPreview {
  fs::path movie;
  VideoFileInfo info;
  QTransform orientation;
  std::shared_ptr<VideoSceneSource> scene;
  VideoPreviewPlayer player;
  std::optional<QImage> frame, picture;
  int frames = 0;

  PausedPreview() {
    const fs::path work = AppPaths::caches() / "preview-player-test";
    fs::create_directories(work);
    movie = work / "paused.mp4";
    if (!fs::exists(movie)) {
      EXPECT_TRUE(exporttest::makeRecording(QString::fromStdString(movie.string()), {.seconds = 3}));
    }
    auto reader = MovieReader::open(movie);
    EXPECT_TRUE(reader.has_value());
    info = (*reader)->info();
    orientation = (*reader)->orientation();
    const VideoTimeMap map(VideoEdit{}, info.duration);
    VideoEditComposition::Inputs inputs;
    inputs.audioRoles = info.audioRoles;
    scene = std::make_shared<VideoSceneSource>(renderer(0), map, orientation, 1);
    VideoPreviewPlayer::Item item;
    item.movie = movie;
    item.composition = std::make_shared<const VideoEditComposition>(*VideoEditComposition::make(inputs, map));
    item.scene = scene;
    item.framesPerSecond = info.framesPerSecond;
    player.onFrame = [this](const QImage& image, double) {
      frame = image;
      ++frames;
    };
    player.onStillPicture = [this](const QImage& image) { picture = image; };
    player.setDisplaySize(QSize(200, 120));
    player.setItem(std::move(item));
  }

  // A backdrop around the picture, `padding` wide; none at 0.
  std::shared_ptr<const VideoSceneRenderer> renderer(double padding) const {
    VideoEdit edit;
    if (padding > 0) {
      edit.look = VideoLook{};
      edit.look->background = QStringLiteral("sunset");
      edit.look->padding = padding;
      edit.look->roundness = 0.4;
    }
    VideoSceneRenderer::Source source;
    source.size = info.pixelSize;
    source.duration = info.duration;
    return std::make_shared<const VideoSceneRenderer>(edit, source);
  }

  // Waits until every draw asked for so far is shown (or dropped as stale).
  static bool settle() {
    auto drained = std::make_shared<bool>(false);
    VideoPreviewPlayer::posterQueue().async([drained] { MainQueue::async([drained] { *drained = true; }); });
    return processEventsUntil([&] { return *drained; });
  }

  // The frame at `time` drawn from scratch: decoded by a reader of its own and rendered at the display size.
  QImage freshRender(double time) const {
    auto reader = MovieReader::open(movie);
    auto decoded = (*reader)->frame(time);
    EXPECT_TRUE(decoded.has_value());
    return decoded ? scene->preview(decoded->image, std::nullopt, time, player.displaySize()) : QImage();
  }
};

TEST(VideoPreviewPlayer, ANewLookAtThePausedMomentRedrawsTheKeptFrame) {
  PausedPreview preview;
  preview.player.seek(1.5);
  ASSERT_TRUE(preview.settle());
  ASSERT_TRUE(preview.picture.has_value());
  const qint64 decoded = preview.picture->cacheKey();
  for (const double padding : {0.08, 0.12}) {
    preview.scene->setRenderer(preview.renderer(padding));
    preview.player.redraw();
    ASSERT_TRUE(preview.settle());
    // Drawn from the very frame decoded first, and the same as drawing the moment from scratch.
    EXPECT_EQ(preview.picture->cacheKey(), decoded) << padding;
    EXPECT_EQ(*preview.frame, preview.freshRender(1.5)) << padding;
  }
}

TEST(VideoPreviewPlayer, AnotherMomentOrSizeIsDrawnAfresh) {
  PausedPreview preview;
  preview.scene->setRenderer(preview.renderer(0.1));
  preview.player.seek(0.5);
  ASSERT_TRUE(preview.settle());
  const QImage first = *preview.frame;

  preview.player.seek(2.2);
  ASSERT_TRUE(preview.settle());
  EXPECT_NE(*preview.frame, first);
  EXPECT_EQ(*preview.frame, preview.freshRender(2.2));

  preview.player.setDisplaySize(QSize(120, 80));
  ASSERT_TRUE(preview.settle());
  EXPECT_EQ(*preview.frame, preview.freshRender(2.2));
}

TEST(VideoPreviewPlayer, RedrawsWaitingTogetherDrawOnlyTheNewest) {
  PausedPreview preview;
  preview.player.seek(1);
  ASSERT_TRUE(preview.settle());
  const int before = preview.frames;

  // The poster queue is held while five live reports come in.
  std::promise<void> release;
  VideoPreviewPlayer::posterQueue().async([held = release.get_future().share()] { held.wait(); });
  for (int i = 1; i <= 5; ++i) {
    preview.scene->setRenderer(preview.renderer(0.02 * i));
    preview.player.redraw();
  }
  release.set_value();
  ASSERT_TRUE(preview.settle());

  EXPECT_EQ(preview.frames - before, 1);
  EXPECT_EQ(*preview.frame, preview.freshRender(1));
}

TEST(VideoPreviewPlayer, AStillDrawnBeforeANewerRequestIsNeverShown) {
  PausedPreview preview;
  preview.player.seek(2.5);
  ASSERT_TRUE(preview.settle());
  std::vector<double> shown;
  preview.player.onFrame = [&](const QImage&, double time) { shown.push_back(time); };
  struct Case {
    const char* name;
    std::function<void()> newer;
    double expected;
  } cases[] = {
      {"a seek", [&] { preview.player.seek(2.2); }, 2.2},
      // Only the newer still of the same moment is shown, not the old look or size first.
      {"a new look", [&] { preview.scene->setRenderer(preview.renderer(0.1)); preview.player.redraw(); }, 0.5},
      {"a new size", [&] { preview.player.setDisplaySize(QSize(120, 80)); }, 0.5},
  };
  for (const Case& c : cases) {
    shown.clear();
    preview.player.seek(0.5);
    // The still of 0.5 s is drawn and on its way to the interface thread when the newer request comes.
    std::promise<void> drawn;
    VideoPreviewPlayer::posterQueue().async([&drawn] { drawn.set_value(); });
    drawn.get_future().wait();
    c.newer();
    ASSERT_TRUE(preview.settle()) << c.name;
    EXPECT_EQ(shown, std::vector<double>{c.expected}) << c.name;
  }
}

// Playing on from a paused frame reads on from where that frame was decoded, and the still after the pause from
// where the playing stopped: every frame is the one the moment shows, as if decoded afresh.
TEST(VideoPreviewPlayer, PlayingOnFromAStillAndPausingShowTheFramesOfTheirMoments) {
  PausedPreview preview;
  for (const double from : {0.8, 2.1}) {
    SCOPED_TRACE(from);
    preview.player.seek(from);
    ASSERT_TRUE(preview.settle());
    std::vector<std::pair<QImage, double>> played;
    preview.player.onFrame = [&](const QImage& image, double time) { played.emplace_back(image, time); };
    preview.player.play(from);
    // A starved machine may play on to the end first; the frames played must still be the moments' own.
    ASSERT_TRUE(processEventsUntil([&] {
      return (!played.empty() && played.back().second > from + 0.3) || !preview.player.isPlaying();
    }));
    ASSERT_FALSE(played.empty());
    preview.player.pause();
    preview.player.onFrame = [&](const QImage& image, double) { preview.frame = image; };
    preview.frame.reset();
    preview.player.seek(preview.player.currentTime());
    ASSERT_TRUE(preview.settle());
    ASSERT_TRUE(preview.frame.has_value());
    EXPECT_EQ(*preview.frame, preview.freshRender(preview.player.currentTime())) << "the still after the pause";
    EXPECT_EQ(played.front().first, preview.freshRender(played.front().second)) << "the first frame played";
    EXPECT_EQ(played.back().first, preview.freshRender(played.back().second)) << "the last frame played";
  }
}

TEST(VideoPreviewPlayer, PauseReturnsWhileAPlaybackThreadIsHeld) {
  PausedPreview preview;
  // The camera movie is a pipe nobody writes to yet: the picture thread holds in opening it, as in a long decode.
  const fs::path latch = preview.movie.parent_path() / "held-camera";
  fs::remove(latch);
  ASSERT_EQ(::mkfifo(latch.c_str(), 0600), 0);
  VideoPreviewPlayer::Item item = *preview.player.item();
  item.camera = latch;
  preview.player.setItem(std::move(item));
  preview.player.play();
  ASSERT_TRUE(preview.player.isPlaying());
  preview.player.pause();  // returns although the thread cannot stop yet
  EXPECT_FALSE(preview.player.isPlaying());
  preview.player.seek(1);
  preview.player.setDefaultRate(2);
  // Let go of the held thread: a writer that comes and goes ends its open with nothing to read.
  const int writer = ::open(latch.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ::close(writer);
  ASSERT_TRUE(preview.settle());
  fs::remove(latch);
}

}  // namespace
}  // namespace pictavo
