#include "recording/interface/camera/recording_camera_bubble.h"

#include "app/test_pictures.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/camera/recording_camera_bubble_view.h"
#include "recording/interface/camera/recording_camera_feed.h"
#include "recording/interface/recording_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace pictavo {
namespace {

RecordingOptions bubbleOptions(CameraSize size = CameraSize::medium, CameraShape shape = CameraShape::circle) {
  RecordingOptions options;
  options.showsCamera = true;
  options.cameraSize = size;
  options.cameraShape = shape;
  return options;
}

// Presses at `from` and drags by `by`, in global logical pixels.
void dragBubble(QWidget* view, QPoint from, QPoint by) {
  const QPointF local = view->mapFromGlobal(from);
  QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &press);
  QMouseEvent move(QEvent::MouseMove, local + by, QPointF(from + by), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, local + by, QPointF(from + by), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(view, &release);
}

struct BubbleWithoutCamera : ::testing::Test {
  void SetUp() override { RecordingAccess::opensDevices() = false; }
  void TearDown() override { RecordingAccess::opensDevices() = true; }
};

TEST_F(BubbleWithoutCamera, TheBubbleSitsInTheAreasBottomRightCorner) {
  const QRectF area(100, 50, 600, 400);
  struct Row {
    CameraSize size;
    double side;
  };
  for (const Row& row : {Row{CameraSize::small, 120}, Row{CameraSize::medium, 180}, Row{CameraSize::large, 240}}) {
    RecordingCameraBubble bubble(bubbleOptions(row.size), area);
    EXPECT_EQ(bubble.frame(), QRectF(700 - 24 - row.side, 50 + 24, row.side, row.side)) << row.side;
    EXPECT_FALSE(bubble.showsCamera());
    EXPECT_TRUE(bubble.view()->showsPlaceholder());
  }
}

TEST_F(BubbleWithoutCamera, ABubbleMatchesOnlyTheSameCameraRecordingSizeAndShape) {
  const RecordingOptions base = bubbleOptions();
  RecordingCameraBubble bubble(base, QRectF(0, 0, 800, 600));
  RecordingOptions otherCamera = base;
  otherCamera.cameraID = QStringLiteral("/dev/video2");
  RecordingOptions gif = base;
  gif.format = RecordingFormat::gif;
  RecordingOptions large = base;
  large.cameraSize = CameraSize::large;
  RecordingOptions square = base;
  square.cameraShape = CameraShape::roundedRect;
  RecordingOptions louder = base;
  louder.countdown = 5;
  EXPECT_TRUE(bubble.matches(base));
  EXPECT_TRUE(bubble.matches(louder)) << "options the bubble does not show leave it as it is";
  for (const RecordingOptions& other : {otherCamera, gif, large, square}) EXPECT_FALSE(bubble.matches(other));
  ASSERT_NE(base.recordsCamera(), gif.recordsCamera());
}

TEST_F(BubbleWithoutCamera, ADraggedBubbleStaysPutUntilItIsPlacedAgain) {
  RecordingCameraBubble bubble(bubbleOptions(), QRectF(0, 0, 800, 600));
  std::vector<QRectF> moves;
  bubble.onMove = [&](const QRectF& frame) { moves.push_back(frame); };
  bubble.show();
  const QRectF start = bubble.frame();
  const QPoint grip = bubble.view()->geometry().center();
  dragBubble(bubble.view(), grip, QPoint(-100, -40));  // left and up on the screen
  EXPECT_TRUE(bubble.wasMoved());
  EXPECT_EQ(bubble.frame(), start.translated(-100, 40));
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), bubble.frame());

  bubble.place(QRectF(0, 0, 500, 400));
  EXPECT_FALSE(bubble.wasMoved());
  EXPECT_EQ(bubble.frame(), QRectF(500 - 24 - 180, 24, 180, 180));
  EXPECT_EQ(moves.back(), bubble.frame()) << "the recording hears of every move";

  bubble.moveTo(QPointF(40.4, 60.6));
  EXPECT_TRUE(bubble.wasMoved()) << "a bubble given an old bubble's centre counts as moved";
  EXPECT_EQ(bubble.frame().topLeft(), QPointF(40, 61));
}

TEST(RecordingCameraBubbleView, ThePreviewIsAMirrorImageCutToItsShape) {
  QImage picture(320, 240, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (int y = 0; y < 240; ++y)
    for (int x = 160; x < 320; ++x) picture.setPixelColor(x, y, Qt::blue);  // the right half
  RecordingCameraBubbleView view(180, CameraShape::circle);
  view.setPicture(picture);
  const QImage shot = view.grab().toImage();
  EXPECT_EQ(shot.pixelColor(40, 90), QColor(Qt::blue)) << "the camera's right half shows on the left";
  EXPECT_EQ(shot.pixelColor(140, 90), QColor(Qt::red));
  EXPECT_TRUE(view.mask().contains(QPoint(90, 90)));
  EXPECT_FALSE(view.mask().contains(QPoint(4, 4))) << "corners outside the circle are cut away";

  RecordingCameraBubbleView square(180, CameraShape::roundedRect);
  EXPECT_TRUE(square.mask().contains(QPoint(12, 12)));
  EXPECT_FALSE(square.mask().contains(QPoint(1, 1)));
}

TEST(RecordingCameraBubbleView, PicturesOfThePlaceholder) {
  std::vector<QImage> shots;
  for (const CameraShape shape : {CameraShape::circle, CameraShape::roundedRect}) {
    RecordingCameraBubbleView view(180, shape);
    QImage shot(180, 180, QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor(90, 130, 170));  // the desktop behind the cut-away corners
    QPainter painter(&shot);
    painter.setClipRegion(view.mask());
    view.render(&painter);
    painter.end();
    shots.push_back(shot);
  }
  const QString path = testing::picturePath(QStringLiteral("recording-bubble-placeholder.png"));
  ASSERT_TRUE(testing::sideBySide(shots).save(path)) << path.toStdString();
}

// Cameras are files named video* in a folder of the test's own; each opens as a test picture source.
struct BubbleWithFakeCameras : ::testing::Test {
  QTemporaryDir folder;
  RecordingCameraFeed::Devices saved = RecordingCameraFeed::devices();
  std::mutex lock;
  std::vector<MediaTime> recorded;
  QSize recordedSize;
  // Shared with the camera queue, which may open a camera after the test ended.
  std::shared_ptr<std::atomic<int>> listings = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> opens = std::make_shared<std::atomic<int>>(0);

  void SetUp() override {
    auto& devices = RecordingCameraFeed::devices();
    const std::filesystem::path root = folder.path().toStdString();
    devices.watched = root;
    devices.list = [listings = listings, root] {
      ++*listings;
      std::vector<CameraDevice> found;
      for (const QString& name : QDir(QString::fromStdString(root.string())).entryList({"video*"}, QDir::Files,
                                                                                       QDir::Name))
        found.push_back({root / name.toStdString(), name});
      return found;
    };
    devices.open = [opens = opens](CameraCapture& capture, const CameraDevice&, CameraCapture::FrameHandler frame,
                                   CameraCapture::FailureHandler failure) {
      ++*opens;
      capture.start(QStringLiteral("lavfi"), QStringLiteral("testsrc2=size=320x240:rate=30,realtime"),
                    std::move(frame), std::move(failure));
    };
  }
  void TearDown() override { RecordingCameraFeed::devices() = saved; }

  void plug(const char* name) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  void unplug(const char* name) { ASSERT_TRUE(QFile::remove(folder.filePath(QString::fromLatin1(name)))); }
  std::size_t recordedCount() {
    std::lock_guard guard(lock);
    return recorded.size();
  }
  RecordingCameraFrames::Receiver receiver() {
    return [this](const QImage& frame, MediaTime at) {
      std::lock_guard guard(lock);
      if (frame.isNull()) return;
      recorded.push_back(at);
      recordedSize = frame.size();
    };
  }
};

TEST_F(BubbleWithFakeCameras, UnpluggingShowsThePlaceholderAndPluggingBackResumesTheRecordedFrames) {
  plug("video0");
  RecordingCameraBubble bubble(bubbleOptions(), QRectF(0, 0, 800, 600));
  ASSERT_TRUE(bubble.records());
  bubble.setOnFrame(receiver());
  ASSERT_TRUE(processEventsUntil([&] { return recordedCount() > 3 && !bubble.view()->showsPlaceholder(); }));
  EXPECT_EQ(bubble.view()->picture().size(), QSize(240, 180)) << "the preview covers the bubble, no larger";
  {
    std::lock_guard guard(lock);
    EXPECT_EQ(recordedSize, QSize(320, 240)) << "the recording gets the camera's own pictures";
  }

  unplug("video0");
  ASSERT_TRUE(processEventsUntil([&] { return bubble.view()->showsPlaceholder(); }));
  EXPECT_FALSE(bubble.showsCamera());
  processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
  const std::size_t whileGone = recordedCount();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(recordedCount(), whileGone) << "no frames while the camera is away";

  plug("video0");
  ASSERT_TRUE(processEventsUntil([&] { return recordedCount() > whileGone + 3 && !bubble.view()->showsPlaceholder(); }))
      << "the same receiver gets the camera's frames again";
}

TEST_F(BubbleWithFakeCameras, TheFeedOpensTheChosenCameraElseTheFirstOneListed) {
  struct Row {
    const char* name;
    std::vector<const char*> listed;
    std::optional<const char*> chosen;
    std::optional<const char*> opened;
  };
  const std::vector<Row> rows = {
      {"chosen present", {"video0", "video2"}, "video2", "video2"},
      {"chosen absent, two others", {"video0", "video1"}, "video4", "video0"},
      {"no choice, two", {"video3", "video5"}, std::nullopt, "video3"},
      {"none listed", {}, "video4", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) QFile::remove(folder.filePath(name));
    for (const char* name : row.listed) plug(name);
    std::optional<QString> chosen;
    if (row.chosen) chosen = folder.filePath(QString::fromLatin1(*row.chosen));
    const auto feed = RecordingCameraFeed::make(chosen, false, QSize(60, 60), [](const QImage&) {},
                                                [](const CameraCaptureError&) {});
    ASSERT_EQ(feed != nullptr, row.opened.has_value());
    if (row.opened) {
      EXPECT_EQ(feed->deviceID(), folder.filePath(QString::fromLatin1(*row.opened)));
    }
  }
}

TEST_F(BubbleWithFakeCameras, AMissingChosenCameraFallsBackToOneThatIsThereAndKeepsIt) {
  RecordingOptions chosen = bubbleOptions();
  chosen.cameraID = folder.filePath(QStringLiteral("video4"));
  RecordingCameraBubble bubble(chosen, QRectF(0, 0, 800, 600));
  EXPECT_FALSE(bubble.showsCamera());
  plug("video1");
  ASSERT_TRUE(processEventsUntil([&] { return bubble.showsCamera() && !bubble.view()->showsPlaceholder(); }));
  // The chosen camera arriving later does not interrupt the one already showing.
  const int opened = *opens;
  const int listed = *listings;
  plug("video4");
  ASSERT_TRUE(processEventsUntil([&] { return *listings > listed; }));
  EXPECT_EQ(*opens, opened);
  EXPECT_TRUE(bubble.showsCamera());
}

TEST_F(BubbleWithFakeCameras, APreviewedCameraHandsNoFramesOnAndAClosedBubbleNeverStartsAgain) {
  plug("video0");
  RecordingOptions gif = bubbleOptions();
  gif.format = RecordingFormat::gif;
  RecordingCameraBubble bubble(gif, QRectF(0, 0, 800, 600));
  ASSERT_FALSE(bubble.records());
  bubble.setOnFrame(receiver());
  ASSERT_TRUE(processEventsUntil([&] { return !bubble.view()->showsPlaceholder(); }));
  EXPECT_EQ(recordedCount(), 0u);

  bubble.close();
  unplug("video0");
  plug("video0");
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(bubble.showsCamera());
  EXPECT_EQ(bubble.windowID(), 0u);
}

}  // namespace
}  // namespace pictavo
