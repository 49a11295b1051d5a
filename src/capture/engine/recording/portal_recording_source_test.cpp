#include "capture/engine/recording/portal_recording_source.h"

#include "capture/engine/recording/recording_test_support.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/fake_display_server.h"
#include "platform/testing/event_loop.h"
#include "platform/wayland/testing/pipewire_test_support.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <fstream>
#include <filesystem>
#include <mutex>
#include <thread>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
using wayland::ScreenCastPortal;
using wayland::testing::PipeWireDaemon;
using wayland::testing::PipeWireTestProducer;
namespace fs = std::filesystem;

// A portal that grants (or refuses) whatever the test says, answering on a thread of its own as the real one
// does on D-Bus's.
class FakeScreenCastPortal : public ScreenCastPortal {
 public:
  using Answer = std::variant<Session, Failure>;

  ~FakeScreenCastPortal() override {
    for (std::thread& t : threads_) t.join();
  }

  // Called at each start for its answer; none holds the answer until release().
  std::function<Answer()> answer;

  void start(const Request& request, Started started) override {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (!answer) {
      held_ = std::move(started);
      return;
    }
    threads_.emplace_back([a = answer(), started = std::move(started)] { started(a); });
  }
  void close() override { ++closes_; }
  void setOnClosed(std::function<void()> onClosed) override {
    std::lock_guard lock(mutex_);
    onClosed_ = std::move(onClosed);
  }

  void release(Answer a) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back([a = std::move(a), started = std::exchange(held_, nullptr)] { started(a); });
  }
  // The desktop ends the session by itself (the user pressed its "stop sharing").
  void closeByDesktop() {
    std::lock_guard lock(mutex_);
    threads_.emplace_back([onClosed = onClosed_] {
      if (onClosed) onClosed();
    });
  }
  int closes() const { return closes_; }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<Request> requests_;
  Started held_;
  std::function<void()> onClosed_;
  std::atomic<int> closes_{0};
};

// What a start handed over, gathered from the sample queue.
struct Gathered {
  std::mutex mutex;
  std::vector<VideoSample> frames;
  std::vector<ScreenRecorderError> failures;
  std::optional<std::optional<ScreenRecorderError>> completion;

  int frameCount() {
    std::lock_guard lock(mutex);
    return int(frames.size());
  }
  int failureCount() {
    std::lock_guard lock(mutex);
    return int(failures.size());
  }
  VideoSample lastFrame() {
    std::lock_guard lock(mutex);
    return frames.back();
  }
  bool completed() {
    std::lock_guard lock(mutex);
    return completion.has_value();
  }
};

constexpr std::uint32_t kDisplay = 7;
constexpr QSize kScreen{64, 48};

class PortalRecordingSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    daemon_ = PipeWireDaemon::start(&error);
    ASSERT_TRUE(daemon_) << error;
    producer_ = PipeWireTestProducer::start(daemon_->connect(), kScreen, 30, &error);
    ASSERT_TRUE(producer_) << error;
    producer_->setRed(90);
    const auto node = producer_->nodeId();
    ASSERT_TRUE(node);
    node_ = *node;
    display_.setMonitors({{kDisplay, QStringLiteral("HEADLESS-1"), QRect(QPoint(0, 0), kScreen), true}});
    portal_ = std::make_shared<FakeScreenCastPortal>();
    portal_->answer = [this] { return grant(); };
    source_ = std::make_shared<PortalRecordingSource>(portal_, &display_);
  }

  void TearDown() override { source_.reset(); }

  FakeScreenCastPortal::Answer grant() {
    const ScreenCastPortal::Stream stream{node_, QPoint(0, 0), kScreen, ScreenCastPortal::SourceType::monitor};
    return ScreenCastPortal::Session{daemon_->connect(), {stream}};
  }

  RecordingCaptureRequest request(QRectF area = QRectF(10, 5, 20, 16)) {
    RecordingCaptureRequest r;
    r.displayID = kDisplay;
    r.sourceRect = area;
    r.pixelSize = area.size().toSize();
    r.options = recording_test::plainLiveOptions();
    return r;
  }

  void start(const RecordingCaptureRequest& r) {
    source_->start(
        r, &samples_,
        [this](const RecordingSample& sample) {
          std::lock_guard lock(got_.mutex);
          if (auto* video = std::get_if<VideoSample>(&sample)) got_.frames.push_back(*video);
        },
        [this](const ScreenRecorderError& error) {
          std::lock_guard lock(got_.mutex);
          got_.failures.push_back(error);
        },
        [this](std::optional<ScreenRecorderError> error) {
          std::lock_guard lock(got_.mutex);
          got_.completion = error;
        });
  }

  std::optional<ScreenRecorderError> startAndWait(const RecordingCaptureRequest& r) {
    start(r);
    EXPECT_TRUE(processEventsUntil([&] { return got_.completed(); }, 10s));
    std::lock_guard lock(got_.mutex);
    return got_.completion.value_or(ScreenRecorderError::cancelled());
  }

  // Generous: a busy two-core machine may start the producer late.
  bool waitForFrames(int count) { return processEventsUntil([&] { return got_.frameCount() >= count; }, 40s); }

  std::unique_ptr<PipeWireDaemon> daemon_;
  std::unique_ptr<PipeWireTestProducer> producer_;
  std::uint32_t node_ = 0;
  display::FakeDisplayServer display_{kScreen};
  std::shared_ptr<FakeScreenCastPortal> portal_;
  DispatchQueue samples_{QStringLiteral("test.samples")};
  Gathered got_;
  std::shared_ptr<PortalRecordingSource> source_;
};

TEST_F(PortalRecordingSourceTest, RecordsTheChosenAreaOfTheGrantedMonitor) {
  ASSERT_EQ(startAndWait(request()), std::nullopt);
  ASSERT_TRUE(waitForFrames(4));
  ASSERT_EQ(portal_->requests().size(), 1u);
  EXPECT_FALSE(portal_->requests()[0].windows);

  std::lock_guard lock(got_.mutex);
  for (std::size_t i = 0; i < got_.frames.size(); ++i) {
    const QImage& picture = got_.frames[i].picture;
    ASSERT_EQ(picture.size(), QSize(20, 16));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.pixel(0, 0), PipeWireTestProducer::pixel(10, 5, 90));
    EXPECT_EQ(picture.pixel(19, 15), PipeWireTestProducer::pixel(29, 20, 90));
    if (i > 0) { EXPECT_GT(got_.frames[i].time, got_.frames[i - 1].time); }
  }
  EXPECT_TRUE(got_.failures.empty());
}

// Wayland has no pointer events for the editor to draw from: the desktop draws the pointer when it is shown.
TEST_F(PortalRecordingSourceTest, AsksForThePointerInTheFramesWhenItIsShown) {
  for (const bool shown : {true, false}) {
    RecordingCaptureRequest r = request();
    r.options.showsCursor = shown;
    r.options.pointerInPicture = false;
    got_.completion.reset();
    ASSERT_EQ(startAndWait(r), std::nullopt);
    source_->stop();
    EXPECT_EQ(portal_->requests().back().embedPointer, shown);
  }
}

TEST_F(PortalRecordingSourceTest, HandsOverRgbOrderedFramesInTheWritersOrder) {
  std::string error;
  producer_ = PipeWireTestProducer::start(daemon_->connect(), kScreen, 30, &error, PipeWireTestProducer::Order::rgbx);
  ASSERT_TRUE(producer_) << error;
  producer_->setRed(90);
  const auto node = producer_->nodeId();
  ASSERT_TRUE(node);
  node_ = *node;
  ASSERT_EQ(startAndWait(request()), std::nullopt);
  ASSERT_TRUE(waitForFrames(1));
  const QImage picture = got_.lastFrame().picture;
  EXPECT_EQ(picture.format(), QImage::Format_RGB32);
  EXPECT_EQ(picture.pixel(3, 4), PipeWireTestProducer::pixel(13, 9, 90));
}

TEST_F(PortalRecordingSourceTest, FollowsTheAreaWhenItMoves) {
  ASSERT_EQ(startAndWait(request()), std::nullopt);
  ASSERT_TRUE(waitForFrames(1));
  source_->updateSourceRect(QRectF(30, 20, 8, 8));
  ASSERT_TRUE(processEventsUntil([&] { return got_.lastFrame().picture.size() == QSize(8, 8); }, 10s));
  EXPECT_EQ(got_.lastFrame().picture.pixel(0, 0), PipeWireTestProducer::pixel(30, 20, 90));
  EXPECT_EQ(got_.lastFrame().picture.pixel(7, 7), PipeWireTestProducer::pixel(37, 27, 90));
}

// Frames come no faster than the chosen rate, whatever the desktop sends (30 a second here).
TEST_F(PortalRecordingSourceTest, KeepsToTheChosenFrameRate) {
  RecordingCaptureRequest r = request();
  r.options.framesPerSecond = 5;
  ASSERT_EQ(startAndWait(r), std::nullopt);
  ASSERT_TRUE(waitForFrames(1));
  const int first = got_.frameCount();
  const auto from = std::chrono::steady_clock::now();
  // A busy machine only spaces them further: six more at five a second take a second at least.
  ASSERT_TRUE(waitForFrames(first + 6));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  EXPECT_GE(seconds, 1.0);
}

TEST_F(PortalRecordingSourceTest, PortalRefusalsEndTheStart) {
  struct Case {
    ScreenCastPortal::Failure failure;
    ScreenRecorderError::Kind kind;
  };
  const Case cases[] = {
      {ScreenCastPortal::Failure::cancelled, ScreenRecorderError::Kind::cancelled},
      {ScreenCastPortal::Failure::timedOut, ScreenRecorderError::Kind::writer},
      {ScreenCastPortal::Failure::failed, ScreenRecorderError::Kind::writer},
      {ScreenCastPortal::Failure::unavailable, ScreenRecorderError::Kind::writer},
  };
  std::vector<QString> messages;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.failure));
    portal_->answer = [&] { return c.failure; };
    got_.completion.reset();
    const auto error = startAndWait(request());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), c.kind);
    EXPECT_FALSE(error->message().isEmpty());
    messages.push_back(error->message());
    source_->stop();
  }
  // Each refusal says what happened.
  std::ranges::sort(messages);
  EXPECT_EQ(std::ranges::unique(messages).begin(), messages.end());
  EXPECT_EQ(got_.frameCount(), 0);
}

// A portal that failed without a word on a machine without a render node: the user learns the reason.
TEST_F(PortalRecordingSourceTest, AFailedCastSaysADesktopDrawnWithoutAGpuCannotShareTheScreen) {
  portal_->answer = [] { return ScreenCastPortal::Failure::failed; };
  const auto error = startAndWait(request());
  ASSERT_TRUE(error);
  const QString reason = QStringLiteral("a desktop drawn without a GPU can't share the screen");
  EXPECT_EQ(error->message().contains(reason), !wayland::hasRenderNode()) << error->message().toStdString();
  source_->stop();
}

TEST(RenderNodeTest, OnlyARenderNodeCounts) {
  const std::filesystem::path folder = std::filesystem::path(QDir::tempPath().toStdString()) / "dri";
  EXPECT_FALSE(wayland::hasRenderNode(folder));  // no such folder
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "card0");
  EXPECT_FALSE(wayland::hasRenderNode(folder));
  std::ofstream(folder / "renderD128");
  EXPECT_TRUE(wayland::hasRenderNode(folder));
}

TEST_F(PortalRecordingSourceTest, AStartWithoutThePortalSaysNotAvailableYet) {
  source_ = std::make_shared<PortalRecordingSource>(nullptr, &display_);
  const auto error = startAndWait(request());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), QStringLiteral("Not available yet: Screen recording on Wayland"));
}

TEST_F(PortalRecordingSourceTest, AMonitorThatIsGoneIsNotAskedFor) {
  RecordingCaptureRequest r = request();
  r.displayID = kDisplay + 1;
  EXPECT_EQ(startAndWait(r), ScreenRecorderError::displayUnavailable());
  EXPECT_TRUE(portal_->requests().empty());
}

TEST_F(PortalRecordingSourceTest, TheDesktopClosingTheSessionFailsTheRecordingOnce) {
  ASSERT_EQ(startAndWait(request()), std::nullopt);
  ASSERT_TRUE(waitForFrames(2));
  portal_->closeByDesktop();
  // Its stream ends with it.
  producer_.reset();
  ASSERT_TRUE(processEventsUntil([&] { return got_.failureCount() > 0; }, 10s));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(got_.failureCount(), 1);
}

TEST_F(PortalRecordingSourceTest, ALostStreamFailsTheRecordingOnce) {
  ASSERT_EQ(startAndWait(request()), std::nullopt);
  ASSERT_TRUE(waitForFrames(2));
  daemon_->kill();
  ASSERT_TRUE(processEventsUntil([&] { return got_.failureCount() > 0; }, 10s));
  std::this_thread::sleep_for(500ms);
  std::lock_guard lock(got_.mutex);
  ASSERT_EQ(got_.failures.size(), 1u);
  EXPECT_EQ(got_.failures[0].message(), QStringLiteral("The screen can't be recorded."));
}

TEST_F(PortalRecordingSourceTest, StopClosesTheSessionAndEndsTheFrames) {
  ASSERT_EQ(startAndWait(request()), std::nullopt);
  ASSERT_TRUE(waitForFrames(2));
  source_->stop();
  ASSERT_TRUE(processEventsUntil([&] { return portal_->closes() == 1; }, 10s));
  samples_.sync([] {});
  const int frames = got_.frameCount();
  std::this_thread::sleep_for(300ms);
  samples_.sync([] {});
  EXPECT_EQ(got_.frameCount(), frames);
  // A desktop that reports the closed session afterwards fails nothing.
  portal_->closeByDesktop();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(got_.failureCount(), 0);
}

TEST_F(PortalRecordingSourceTest, AStopWhileThePortalAsksCancelsTheStart) {
  portal_->answer = nullptr;
  start(request());
  ASSERT_TRUE(processEventsUntil([&] { return portal_->requests().size() == 1; }, 10s));
  source_->stop();
  portal_->release(grant());
  ASSERT_TRUE(processEventsUntil([&] { return got_.completed(); }, 10s));
  EXPECT_EQ(*got_.completion, ScreenRecorderError::cancelled());
  EXPECT_EQ(portal_->closes(), 1);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(got_.frameCount(), 0);
}

TEST_F(PortalRecordingSourceTest, ASourceThatGoesWhileThePortalAsksCancelsTheStart) {
  portal_->answer = nullptr;
  start(request());
  ASSERT_TRUE(processEventsUntil([&] { return portal_->requests().size() == 1; }, 10s));
  source_.reset();
  // The late answer finds no source: the start is cancelled and the remote closed.
  portal_->release(grant());
  ASSERT_TRUE(processEventsUntil([&] { return got_.completed(); }, 10s));
  EXPECT_EQ(*got_.completion, ScreenRecorderError::cancelled());
}

TEST(PortalRecordingSourceStreamTest, TakesTheStreamOfTheMonitor) {
  const display::Monitor right{2, QStringLiteral("HEADLESS-2"), QRect(1920, 0, 1280, 1024), false};
  using Stream = ScreenCastPortal::Stream;
  const Stream left{40, QPoint(0, 0), QSize(1920, 1080), {}};
  const Stream placed{41, QPoint(1920, 0), QSize(1280, 1024), {}};
  const Stream unplaced{42, std::nullopt, std::nullopt, {}};
  struct Case {
    std::vector<Stream> streams;
    std::optional<std::uint32_t> node;
  };
  const Case cases[] = {
      {{left, placed}, 41},
      {{placed, left}, 41},
      {{unplaced}, 42},  // the only one granted: the desktop's chooser decided
      {{left}, 40},
      {{left, unplaced}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto stream = PortalRecordingSource::streamFor(c.streams, right);
    EXPECT_EQ(stream ? std::optional(stream->nodeId) : std::nullopt, c.node);
  }
}

TEST(PortalRecordingSourceStreamTest, CutsTheAreaFromFramesOfAnySize) {
  struct Case {
    QSizeF display;
    QSize frame;
    QRectF area;
    QRect pixels;
  };
  const Case cases[] = {
      {{1920, 1080}, {1920, 1080}, {100, 50, 640, 480}, {100, 50, 640, 480}},
      {{1280, 720}, {2560, 1440}, {100, 50, 640, 480}, {200, 100, 1280, 960}},  // a scaled output
      {{1920, 1080}, {1920, 1080}, {1800, 1000, 400, 400}, {1800, 1000, 120, 80}},  // inside the frame
      {{1920, 1080}, {1920, 1080}, {2000, 0, 10, 10}, {}},
      {{1920, 1080}, {}, {0, 0, 10, 10}, {}},
  };
  for (const Case& c : cases) {
    const QRect pixels = PortalRecordingSource::framePixels(c.display, c.frame, c.area);
    EXPECT_EQ(pixels.isEmpty() ? QRect() : pixels, c.pixels);
  }
}

// The engine keeps what was recorded when the desktop ends the session: a playable movie, stopped as failed.
TEST_F(PortalRecordingSourceTest, ARecordingTheDesktopEndsKeepsItsFrames) {
  source_.reset();
  auto source = std::make_shared<PortalRecordingSource>(portal_, &display_);
  std::optional<ScreenRecorder::Outcome> outcome;
  auto engine = recording_test::makeLiveRecorder(source, outcome);
  const auto started = recording_test::startLive(*engine, display_, QRect(QPoint(0, 0), kScreen),
                                                 recording_test::plainLiveOptions(), QStringLiteral("Portal"));
  ASSERT_EQ(started, std::nullopt) << started->message().toStdString();
  // Over a second and a half of frames sent to the running stream, however late a busy machine sends them.
  const int sentAtStart = producer_->framesSent();
  ASSERT_TRUE(processEventsUntil(
      [&] { return producer_->framesSent() - sentAtStart >= 45 && engine->elapsed() >= 1.5; }, 40s));
  portal_->closeByDesktop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }, 30s));
  ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();
  EXPECT_EQ((*outcome)->stopReason.kind, RecordingStopReason::Kind::failed);
  const auto info = recording_test::probe((*outcome)->fileURL);
  ASSERT_FALSE(info.is_discarded());
  EXPECT_EQ(info["streams"][0]["codec_name"], "h264");
  EXPECT_EQ(info["streams"][0]["width"], kScreen.width());
  EXPECT_EQ(info["streams"][0]["height"], kScreen.height());
  EXPECT_GT(recording_test::number(info["format"]["duration"]), 1.0);
  fs::remove_all((*outcome)->fileURL.parent_path());
}

}  // namespace
}  // namespace pictavo
