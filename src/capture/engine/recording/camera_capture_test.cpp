#include "capture/engine/recording/camera_capture.h"
#include "capture/engine/recording/recording_camera_writer.h"
#include "capture/engine/recording/recording_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// FFmpeg's test picture, paced like a camera, in the source's own pixel format unless one is given.
QString cameraTestSource(QSize size, const char* extra = "", const char* pixelFormat = nullptr) {
  QString graph = QStringLiteral("testsrc2=size=%1x%2:rate=30%3").arg(size.width()).arg(size.height()).arg(extra);
  if (pixelFormat) graph += QStringLiteral(",format=") + pixelFormat;
  return graph + QStringLiteral(",realtime");
}

// What a capture handed over, filled from the capture thread.
struct CameraLog {
  struct Frame {
    QSize size;
    QImage::Format format;
    int colours;
    bool opaque;  // every stored alpha byte is 0xff, as Format_RGB32 requires
    MediaTime time;
    MediaTime arrival;  // the clock when the handler ran
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Frame> frames;
  std::vector<CameraCaptureError> failures;

  CameraCapture::FrameHandler frameHandler() {
    return [this](const QImage& image, MediaTime time) {
      const MediaTime arrival = MediaTime::now();
      std::set<QRgb> colours;
      for (int i = 0; i < 32; ++i) colours.insert(image.pixel(image.width() * i / 32, image.height() * i / 32));
      bool opaque = true;
      for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) opaque = opaque && qAlpha(line[x]) == 255;
      }
      std::lock_guard lock(mutex);
      frames.push_back({image.size(), image.format(), int(colours.size()), opaque, time, arrival});
      changed.notify_all();
    };
  }
  CameraCapture::FailureHandler failureHandler() {
    return [this](const CameraCaptureError& error) {
      std::lock_guard lock(mutex);
      failures.push_back(error);
      changed.notify_all();
    };
  }
  // Waits (generously by default: sanitizers are slow) until the condition holds; whether it did.
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(30'000)) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, condition);
  }
  bool waitForFrames(std::size_t n) {
    return waitFor([&] { return frames.size() >= n || !failures.empty(); }) && frames.size() >= n;
  }
  std::size_t frameCount() {
    std::lock_guard lock(mutex);
    return frames.size();
  }
};

TEST(CameraCaptureTest, FramesArriveAsOpaquePicturesOnTheRecordingClock) {
  // What cameras send (YUYV, full-range 4:2:2 as MJPEG decodes to) and odd widths; the test picture has even sides.
  struct Row {
    QSize size;
    const char* pixelFormat;
  };
  const Row rows[] = {{{640, 480}, "yuv420p"}, {{1280, 720}, "yuyv422"}, {{162, 122}, "yuyv422"},
                      {{168, 126}, "yuv420p"}, {{320, 240}, "yuvj422p"}};
  for (const Row& row : rows) {
    const QSize size = row.size;
    SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height() << " " << row.pixelFormat);
    CameraLog log;
    CameraCapture capture;
    const MediaTime started = MediaTime::now();
    capture.start(QStringLiteral("lavfi"), cameraTestSource(size, "", row.pixelFormat), log.frameHandler(),
                  log.failureHandler());
    ASSERT_TRUE(log.waitForFrames(8));
    capture.stop();

    std::lock_guard lock(log.mutex);
    EXPECT_TRUE(log.failures.empty());
    // A test picture counts from zero: those times are not the monotonic clock, so arrival times are used.
    EXPECT_EQ(capture.usesDeviceTimes(), false);
    MediaTime previous = started;
    for (const auto& frame : log.frames) {
      EXPECT_EQ(frame.size, size);
      EXPECT_EQ(frame.format, QImage::Format_RGB32);
      EXPECT_GT(frame.colours, 4);  // the test picture, not a blank converted buffer
      EXPECT_TRUE(frame.opaque);
      EXPECT_GT(frame.time, previous);
      EXPECT_LE(frame.time, frame.arrival);
      // Stamped before decoding; a busy machine with sanitizers takes its time, but another clock (wall time,
      // a count from zero) would be off by far more.
      EXPECT_LT((frame.arrival - frame.time).seconds(), 2);
      previous = frame.time;
    }
  }
}

// A camera's MJPEG pictures, made by the ffmpeg tool: compressed packets go through the decoder.
TEST(CameraCaptureTest, CompressedPicturesAreDecoded) {
  const fs::path file = fs::temp_directory_path() / "camera.mjpeg";
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30",
                                          "-frames:v", "12", "-f", "mjpeg", QString::fromStdString(file.string())});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

  CameraLog log;
  CameraCapture capture;
  capture.start(QStringLiteral("mjpeg"), QString::fromStdString(file.string()), log.frameHandler(),
                log.failureHandler());
  // The file ends like an unplugged camera.
  ASSERT_TRUE(log.waitFor([&] { return !log.failures.empty(); }));
  capture.stop();
  std::lock_guard lock(log.mutex);
  EXPECT_EQ(log.failures[0].kind(), CameraCaptureError::Kind::disconnected);
  ASSERT_EQ(log.frames.size(), 12u);
  for (const auto& frame : log.frames) {
    EXPECT_EQ(frame.size, QSize(320, 240));
    EXPECT_GT(frame.colours, 4);
    EXPECT_TRUE(frame.opaque);
  }
}

TEST(CameraCaptureTest, FrameClockKeepsDeviceTimesOnlyWhenTheyReadAsTheMonotonicClock) {
  const MediaTime now = MediaTime::seconds(5000);
  const auto ms = [](int n) { return MediaTime::milliseconds(n); };
  struct Row {
    const char* name;
    std::optional<MediaTime> first, second;
    MediaTime expectedFirst, expectedSecond;
    bool usesDeviceTimes;
  };
  const Row rows[] = {
      {"kernel capture times", now - ms(30), now + ms(3), now - ms(30), now + ms(3), true},
      {"counted from zero", MediaTime::nanoseconds(0), MediaTime::milliseconds(33), now, now + ms(33), false},
      {"wall clock", MediaTime::seconds(1.7e9), MediaTime::seconds(1.7e9 + 0.033), now, now + ms(33), false},
      {"no time", std::nullopt, now, now, now + ms(33), false},
      {"ahead of the clock", now + ms(5), now + ms(30), now, now + ms(33), false},
      {"too old to be this frame", now - ms(3000), now, now, now + ms(33), false},
      {"a later frame without a time", now - ms(30), std::nullopt, now - ms(30), now + ms(33), true},
      {"a later time from the future", now - ms(30), now + ms(50), now - ms(30), now + ms(33), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CameraCapture::FrameClock clock;
    EXPECT_EQ(clock.stamp(row.first, now), row.expectedFirst);
    EXPECT_EQ(clock.stamp(row.second, now + ms(33)), row.expectedSecond);
    EXPECT_EQ(clock.usesDeviceTimes(), row.usesDeviceTimes);
  }
}

TEST(CameraCaptureTest, StopEndsDeliveryAndCanBeRepeated) {
  CameraLog log;
  CameraCapture capture;
  capture.stop();  // before any start
  capture.start(QStringLiteral("lavfi"), cameraTestSource({320, 240}), log.frameHandler(), log.failureHandler());
  ASSERT_TRUE(log.waitForFrames(2));
  capture.stop();
  const std::size_t delivered = log.frameCount();
  capture.stop();
  // A thread that had not stopped would deliver its next frame within this.
  EXPECT_FALSE(log.waitFor([&] { return log.frames.size() > delivered; }, std::chrono::milliseconds(100)));
  EXPECT_TRUE(log.failures.empty());

  // Restartable, and a capture stopped while its input is still opening reports nothing.
  capture.start(QStringLiteral("lavfi"), cameraTestSource({320, 240}), log.frameHandler(), log.failureHandler());
  capture.stop();
  capture.start(QStringLiteral("lavfi"), cameraTestSource({320, 240}), log.frameHandler(), log.failureHandler());
  EXPECT_TRUE(log.waitForFrames(delivered + 2));
  // Destroying a running capture stops it.
}

TEST(CameraCaptureTest, StopFromTheFrameHandlerDoesNotWaitForItself) {
  CameraLog log;
  CameraCapture capture;
  int calls = 0;
  capture.start(
      QStringLiteral("lavfi"), cameraTestSource({320, 240}),
      [&](const QImage&, MediaTime) {
        ++calls;
        capture.stop();
        std::lock_guard lock(log.mutex);
        log.frames.push_back({});
        log.changed.notify_all();
      },
      log.failureHandler());
  ASSERT_TRUE(log.waitForFrames(1));
  capture.stop();
  EXPECT_FALSE(log.waitFor([&] { return log.frames.size() > 1; }, std::chrono::milliseconds(100)));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log.failures.empty());
}

TEST(CameraCaptureTest, InputsThatCannotBeUsedFailWithAReason) {
  const fs::path notACamera = fs::temp_directory_path() / "video0";
  std::ofstream(notACamera) << "not a camera";
  struct Row {
    const char* name;
    QString format, url;
    CameraCaptureError::Kind kind;
  };
  const Row rows[] = {
      {"no such device", CameraCapture::deviceFormat, QStringLiteral("/dev/video-missing-camera"),
       CameraCaptureError::Kind::notFound},
      {"a file, not a camera", CameraCapture::deviceFormat, QString::fromStdString(notACamera.string()),
       CameraCaptureError::Kind::failed},
      {"an unknown input", QStringLiteral("no-such-input"), QStringLiteral("x"), CameraCaptureError::Kind::failed},
      {"a broken test source", QStringLiteral("lavfi"), QStringLiteral("no_such_filter=1"),
       CameraCaptureError::Kind::failed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CameraLog log;
    CameraCapture capture;
    capture.start(row.format, row.url, log.frameHandler(), log.failureHandler());
    ASSERT_TRUE(log.waitFor([&] { return !log.failures.empty(); }));
    capture.stop();
    std::lock_guard lock(log.mutex);
    ASSERT_EQ(log.failures.size(), 1u);
    EXPECT_EQ(log.failures[0].kind(), row.kind);
    EXPECT_FALSE(log.failures[0].message().isEmpty());
    EXPECT_TRUE(log.frames.empty());
  }

  // The device path form is the same V4L2 input.
  CameraLog log;
  CameraCapture capture;
  capture.start(fs::path("/dev/video-missing-camera"), log.frameHandler(), log.failureHandler());
  ASSERT_TRUE(log.waitFor([&] { return !log.failures.empty(); }));
  EXPECT_EQ(log.failures[0].kind(), CameraCaptureError::Kind::notFound);
  EXPECT_EQ(log.failures[0].message(), QStringLiteral("The camera is not connected."));
}

// An input that ends after its frames stands for a camera unplugged mid-way.
TEST(CameraCaptureTest, AnInputThatGoesAwayReportsItOnce) {
  CameraLog log;
  CameraCapture capture;
  capture.start(QStringLiteral("lavfi"), cameraTestSource({320, 240}, ":duration=0.2"), log.frameHandler(),
                log.failureHandler());
  ASSERT_TRUE(log.waitFor([&] { return !log.failures.empty(); }));
  capture.stop();
  std::lock_guard lock(log.mutex);
  ASSERT_EQ(log.failures.size(), 1u);
  EXPECT_EQ(log.failures[0].kind(), CameraCaptureError::Kind::disconnected);
  EXPECT_EQ(log.failures[0].message(), QStringLiteral("The camera was disconnected."));
  EXPECT_GE(log.frames.size(), 5u);
}

TEST(CameraCaptureTest, ListingSkipsNodesThatAreNotCameras) {
  const fs::path folder = fs::temp_directory_path() / "camera-nodes";
  fs::create_directories(folder);
  std::ofstream(folder / "video0") << "a plain file";
  fs::create_symlink("/dev/null", folder / "video1");
  ASSERT_EQ(::mkfifo((folder / "video2").c_str(), 0600), 0);
  std::ofstream(folder / "videoX") << "";
  EXPECT_TRUE(CameraCapture::devices(folder).empty());
  EXPECT_TRUE(CameraCapture::devices(folder / "missing").empty());

  // Whatever this machine has: named capture nodes under /dev, in order.
  const auto cameras = CameraCapture::devices();
  for (const auto& camera : cameras) {
    EXPECT_TRUE(camera.path.filename().string().starts_with("video"));
    EXPECT_FALSE(camera.name.isEmpty());
  }
}

// The engine's path for a camera track: pictures from the capture thread into the camera writer, the movie's
// time starting at the first camera frame.
TEST(CameraCaptureTest, CapturedFramesMakeACameraMovie) {
  const fs::path folder = fs::temp_directory_path() / "camera-capture-movie";
  fs::create_directories(folder);
  RecordingCameraWriter writer(folder / RecordingCameraWriter::fileName, false);
  RecordingTimeline timeline;
  std::optional<MediaTime> last;

  CameraLog log;
  CameraCapture capture;
  capture.start(
      QStringLiteral("lavfi"), cameraTestSource({640, 480}),
      [&](const QImage& image, MediaTime time) {
        if (!timeline.start) timeline.start = time;
        writer.append(image, time, timeline);
        last = time;
        log.frameHandler()(image, time);
      },
      log.failureHandler());
  ASSERT_TRUE(log.waitForFrames(15));
  capture.stop();
  ASSERT_TRUE(last);

  std::optional<std::optional<fs::path>> movie;
  writer.finish(timeline.outputTime(*last), [&](std::optional<fs::path> url) { movie = std::move(url); });
  ASSERT_TRUE(movie && *movie);
  const auto info = recording_test::probe(**movie, true);
  ASSERT_FALSE(info.is_discarded());
  ASSERT_EQ(info["streams"].size(), 1u);
  const auto& video = info["streams"][0];
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], 640);
  EXPECT_EQ(video["height"], 480);
  EXPECT_GE(std::stoi(video["nb_read_frames"].get<std::string>()), 15);
  EXPECT_EQ(std::stoi(video["nb_read_frames"].get<std::string>()), writer.frameCount());
}

}  // namespace
}  // namespace pictavo
