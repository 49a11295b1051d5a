#include "media/export/camera_recording.h"

#include "capture/engine/recording/events/recording_events.h"
#include "media/export/movie_export_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

RecordingEvents withCamera(const QString& file, bool inVideo = false) {
  RecordingEvents events;
  RecordingEvents::Camera camera;
  camera.file = file;
  events.camera = camera;
  events.inVideo.camera = inVideo;
  return events;
}

TEST(CameraRecording, OnlyAFileOfThatNameBesideTheRecordingCounts) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  const fs::path recording = folder / "video.mp4";
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString((folder / "camera.mp4").string()),
                                        {.seconds = 1, .audioTracks = 0}));
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString((folder / "sound.m4a").string()),
                                        {.seconds = 1, .video = false}));
  fs::create_directory(folder / "camera.mp4.d");
  QTemporaryDir elsewhere;
  ASSERT_TRUE(exporttest::makeRecording(elsewhere.filePath(QStringLiteral("movie.mp4")), {.seconds = 1, .audioTracks = 0}));
  fs::create_symlink(elsewhere.filePath(QStringLiteral("movie.mp4")).toStdString(), folder / "linked.mp4");
  struct Row {
    QString file;
    bool inVideo;
    bool found;
  };
  const Row rows[] = {
      {QStringLiteral("camera.mp4"), false, true},
      {QStringLiteral("/somewhere/else/camera.mp4"), false, true},
      {QStringLiteral("camera.mp4"), true, false},  // drawn into the video
      {QStringLiteral(""), false, false},
      {QStringLiteral("."), false, false},
      {QStringLiteral(".."), false, false},
      {QStringLiteral("sub/.."), false, false},
      {QStringLiteral("missing.mp4"), false, false},
      {QStringLiteral("camera.mp4.d"), false, false},
      {QStringLiteral("sound.m4a"), false, false},  // no video
      {QStringLiteral("linked.mp4"), false, false},  // a movie outside the folder
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file.toStdString());
    const auto events = withCamera(row.file, row.inVideo);
    const auto found = CameraRecording::lookUp(recording, &events);
    ASSERT_EQ(found.has_value(), row.found);
    if (found) {
      EXPECT_EQ(found->file, folder / "camera.mp4");
      EXPECT_NEAR(found->start, 0, 1e-3);
      EXPECT_NEAR(found->duration, 1, 0.05);
    }
  }
  EXPECT_FALSE(CameraRecording::lookUp(recording, nullptr));
}

TEST(CameraRecording, ALeadingGapStartsTheSpanAtThePicture) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString((folder / "camera.mp4").string()),
                                        {.seconds = 1, .audioTracks = 0, .offset = 0.5}));
  const auto events = withCamera(QStringLiteral("camera.mp4"));
  const auto found = CameraRecording::lookUp(folder / "video.mp4", &events);
  ASSERT_TRUE(found);
  EXPECT_NEAR(found->start, 0.5, 1e-3);
  EXPECT_NEAR(found->duration, 1, 0.05);
}

}  // namespace
}  // namespace pictavo
