#include "capture/engine/recording/recording_camera_writer.h"
#include "capture/engine/recording/recording_test_support.h"

#include <QColor>

#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// Camera pictures as a fake camera delivers them: a new colour each time.
QImage cameraFrame(QSize size, int n) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor::fromHsv((n * 23) % 360, 200, 220));
  return image;
}

class RecordingCameraWriterTest : public ::testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / "camera-writer-test";
  fs::path url = folder / RecordingCameraWriter::fileName;
  void SetUp() override {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::optional<fs::path> finish(RecordingCameraWriter& writer, MediaTime end) {
    std::optional<std::optional<fs::path>> result;
    writer.finish(end, [&](std::optional<fs::path> p) { result = std::move(p); });
    EXPECT_TRUE(result.has_value());
    return result.value_or(std::nullopt);
  }
};

TEST_F(RecordingCameraWriterTest, MovieSizeFitsTheBubbleWithoutEnlarging) {
  struct Row {
    QSize frame;
    std::optional<QSize> expected;
  };
  const Row rows[] = {
      {{1920, 1080}, QSize(1280, 720)}, {{1080, 1920}, QSize(720, 1280)}, {{640, 480}, QSize(640, 480)},
      {{641, 481}, QSize(640, 480)},    {{3000, 10}, QSize(1280, 16)},    {{2, 2}, QSize(16, 16)},
      {{1, 1}, std::nullopt},           {{100, 1}, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(RecordingCameraWriter::movieSize(row.frame), row.expected) << row.frame.width() << "x" << row.frame.height();
}

// Frames before the screen movie's first frame are dropped, paused ones too, and later ones shift like the
// screen movie's: the camera movie shares the screen movie's time zero.
TEST_F(RecordingCameraWriterTest, FramesFollowTheScreenTimeline) {
  RecordingCameraWriter writer(url, false);
  RecordingTimeline timeline;
  const MediaTime t0 = MediaTime::seconds(100);
  writer.append(cameraFrame({1920, 1080}, 0), t0 - MediaTime::milliseconds(10), timeline);  // no start yet
  timeline.start = t0;
  writer.append(cameraFrame({1920, 1080}, 1), t0 - MediaTime::milliseconds(5), timeline);  // before the start
  EXPECT_FALSE(fs::exists(url));
  int n = 0;
  for (int i = 0; i < 30; ++i) writer.append(cameraFrame({1920, 1080}, n++), t0 + MediaTime::seconds(i / 30.0), timeline);
  timeline.beginPause(t0 + MediaTime::seconds(1));
  writer.append(cameraFrame({1920, 1080}, n++), t0 + MediaTime::seconds(1.5), timeline);  // paused
  timeline.endPause(t0 + MediaTime::seconds(3));
  for (int i = 0; i < 15; ++i) writer.append(cameraFrame({1920, 1080}, n++), t0 + MediaTime::seconds(3 + i / 30.0), timeline);
  writer.append(cameraFrame({1920, 1080}, n++), t0 + MediaTime::seconds(3 + 14 / 30.0), timeline);  // not later
  EXPECT_EQ(writer.frameCount(), 45);
  EXPECT_EQ(writer.pixelSize(), QSize(1280, 720));

  const auto movie = finish(writer, timeline.outputTime(t0 + MediaTime::seconds(3.5)));
  ASSERT_EQ(movie, url);
  const auto info = recording_test::probe(url, true);
  ASSERT_FALSE(info.is_discarded());
  ASSERT_EQ(info["streams"].size(), 1u);
  const auto& video = info["streams"][0];
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["profile"], "High");
  EXPECT_EQ(video["width"], 1280);
  EXPECT_EQ(video["height"], 720);
  EXPECT_NEAR(recording_test::number(video["start_time"]), 0, 1e-3);
  EXPECT_EQ(video["nb_read_frames"], "45");
  // One second before the pause and half a second after it: the pause is left out.
  EXPECT_NEAR(recording_test::number(info["format"]["duration"]), 1.5, 0.05);
  const auto boxes = recording_test::topLevelBoxes(url);
  EXPECT_NE(std::ranges::find(boxes, "moof"), boxes.end());
}

TEST_F(RecordingCameraWriterTest, NoUsableCameraGivesNoMovie) {
  struct Row {
    const char* name;
    QSize first;
    int frames;
  };
  const Row rows[] = {
      {"no frame ever", {640, 480}, 0},
      {"a 1 x 1 first frame ends the track", {1, 1}, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingCameraWriter writer(url, false);
    RecordingTimeline timeline;
    timeline.start = MediaTime::seconds(10);
    for (int i = 0; i < row.frames; ++i) {
      writer.append(cameraFrame(i == 0 ? row.first : QSize(640, 480), i), MediaTime::seconds(10 + i / 30.0), timeline);
    }
    EXPECT_EQ(writer.frameCount(), 0);
    EXPECT_EQ(finish(writer, MediaTime::seconds(11)), std::nullopt);
    EXPECT_FALSE(fs::exists(url));
  }
}

TEST_F(RecordingCameraWriterTest, CancelStopsWritingAndLeavesTheFileToTheEngine) {
  RecordingCameraWriter writer(url, true);
  RecordingTimeline timeline;
  timeline.start = MediaTime::seconds(1);
  writer.append(cameraFrame({640, 480}, 0), MediaTime::seconds(1), timeline);
  writer.cancel();
  writer.append(cameraFrame({640, 480}, 1), MediaTime::seconds(2), timeline);
  EXPECT_EQ(writer.frameCount(), 1);
  EXPECT_TRUE(writer.isDone());
  EXPECT_EQ(finish(writer, MediaTime::seconds(3)), std::nullopt);
}

}  // namespace
}  // namespace pictavo
