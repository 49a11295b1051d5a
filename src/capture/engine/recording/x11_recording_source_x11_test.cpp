#include "capture/engine/recording/x11_recording_source.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "capture/engine/recording/recording_test_support.h"
#include "capture/engine/recording/screen_recorder.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/x11/x11_display_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <list>
#include <mutex>
#include <thread>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// Plain windows of another client on the test display, painted by the server in one colour each.
class ColourWindows : public testing::OtherXClient {
 public:
  xcb_window_t open(QRect rect, std::uint32_t rgb, std::uint32_t pid = 0) {
    const xcb_window_t w = plainWindow(rect, rgb, true);
    if (pid) setProcess(w, pid);
    map(w);
    return w;
  }
  void paint(xcb_window_t w, std::uint32_t rgb) {
    xcb_change_window_attributes(c_, w, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c_, 0, w, 0, 0, 0, 0);
    sync();
  }
};

// Samples as the engine's queue receives them.
struct SampleLog {
  std::mutex mutex;
  std::vector<VideoSample> frames;
  std::optional<std::optional<ScreenRecorderError>> completion;

  std::size_t count() {
    std::lock_guard lock(mutex);
    return frames.size();
  }
  QRgb lastCentre() {
    std::lock_guard lock(mutex);
    const QImage& p = frames.back().picture;
    return p.pixel(p.width() / 2, p.height() / 2) & 0xFFFFFF;
  }
};

// Only what a picture shows at its centre: the pictures themselves go back to the source at once.
struct CentreLog {
  std::mutex mutex;
  std::vector<std::pair<MediaTime, QRgb>> frames;

  RecordingCaptureSource::Output output() {
    return [this](const RecordingSample& s) {
      const auto& video = std::get<VideoSample>(s);
      const QRgb centre = video.picture.pixel(video.picture.width() / 2, video.picture.height() / 2) & 0xFFFFFF;
      std::lock_guard lock(mutex);
      frames.emplace_back(video.time, centre);
    };
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return frames.size();
  }
  QRgb lastCentre() {
    std::lock_guard lock(mutex);
    return frames.empty() ? 0xFFFFFFFF : frames.back().second;
  }
};

class X11RecordingSourceTest : public ::testing::Test {
 protected:
  std::unique_ptr<display::DisplayServer> server = x11::connectX11();
  ColourWindows windows;
  // Samples queued before a source stopped still arrive: the logs outlive the queue, which drains first.
  std::list<SampleLog> logs;
  std::list<CentreLog> centreLogs;
  DispatchQueue samples{QStringLiteral("Orbeni.ScreenRecorder.samples")};

  SampleLog& newLog() { return logs.emplace_back(); }
  CentreLog& newCentreLog() { return centreLogs.emplace_back(); }

  void SetUp() override { ASSERT_NE(server, nullptr); }
  std::uint32_t displayID() { return server->monitors().front().id; }

  RecordingCaptureRequest request(QRectF rect, std::optional<std::uint32_t> window = std::nullopt) {
    RecordingCaptureRequest r;
    r.displayID = displayID();
    r.sourceRect = rect;
    r.windowID = window;
    r.pixelSize = rect.size().toSize();
    r.options.showsCursor = false;
    r.options.framesPerSecond = 30;
    return r;
  }
  void start(X11RecordingSource& source, const RecordingCaptureRequest& r, SampleLog& log) {
    source.start(
        r, &samples,
        [&log](const RecordingSample& s) {
          std::lock_guard lock(log.mutex);
          log.frames.push_back(std::get<VideoSample>(s));
        },
        [](const ScreenRecorderError&) {},
        [&log](std::optional<ScreenRecorderError> e) {
          std::lock_guard lock(log.mutex);
          log.completion = e;
        });
  }
  static bool answered(SampleLog& log) {
    std::lock_guard lock(log.mutex);
    return log.completion.has_value();
  }
};

TEST_F(X11RecordingSourceTest, RecordsAChangingWindowIntoAMovieThatFfprobeReads) {
  const QRect pixels(40, 40, 320, 240);
  const xcb_window_t w = windows.open(pixels, 0x202080);
  auto source = std::make_shared<X11RecordingSource>(server.get());
  std::optional<ScreenRecorder::Outcome> outcome;
  auto engine = recording_test::makeLiveRecorder(source, outcome);

  RecordingOptions o = recording_test::plainLiveOptions();
  o.recordsSystemAudio = false;
  const auto started = recording_test::startLive(*engine, *server, pixels, o, QStringLiteral("Window"));
  ASSERT_EQ(started, std::nullopt) << started->message().toStdString();

  QElapsedTimer clock;
  clock.start();
  int step = 0;
  processEventsUntil([&] {
    windows.paint(w, QColor::fromHsv((step++ * 7) % 360, 255, 255).rgb() & 0xFFFFFF);
    return clock.elapsed() >= 2000;
  });
  engine->stop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();

  const auto info = recording_test::probe((*outcome)->fileURL, true);
  ASSERT_FALSE(info.is_discarded());
  ASSERT_EQ(info["streams"].size(), 1u);
  const auto& video = info["streams"][0];
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], 320);
  EXPECT_EQ(video["height"], 240);
  EXPECT_EQ(video["r_frame_rate"], "30/1") << video.dump();
  EXPECT_NEAR(recording_test::number(info["format"]["duration"]), 2.0, 0.3);
  // At most the chosen rate, and a changing picture keeps it close to that.
  const int frames = std::stoi(video["nb_read_frames"].get<std::string>());
  EXPECT_LE(frames, 70);
  EXPECT_GE(frames, 30);
  fs::remove_all((*outcome)->fileURL.parent_path());
}

TEST_F(X11RecordingSourceTest, AnUnchangedScreenGivesNoNewFramesUntilSomethingIsDrawn) {
  const xcb_window_t w = windows.open({400, 40, 100, 100}, 0x00FF00);
  X11RecordingSource source(server.get());
  SampleLog& log = newLog();
  start(source, request({400, 40, 100, 100}), log);
  ASSERT_TRUE(processEventsUntil([&] { return log.count() >= 1; }));
  EXPECT_EQ(log.lastCentre(), 0x00FF00u);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // what the start itself drew settles
  const std::size_t settled = log.count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // nine frame slots with nothing drawn
  EXPECT_EQ(log.count(), settled);
  windows.paint(w, 0xFF0000);
  ASSERT_TRUE(processEventsUntil([&] { return log.count() >= 2 && log.lastCentre() == 0xFF0000u; }));
  source.stop();
  EXPECT_EQ(*log.completion, std::nullopt);
}

TEST_F(X11RecordingSourceTest, FramesAreStampedOnTheMonotonicClockInOrder) {
  const xcb_window_t w = windows.open({40, 300, 60, 60}, 0x101010);
  X11RecordingSource source(server.get());
  SampleLog& log = newLog();
  const MediaTime before = MediaTime::now();
  start(source, request({40, 300, 60, 60}), log);
  for (int i = 0; log.count() < 5 && i < 500; ++i) {
    windows.paint(w, 0x101010 + i);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  source.stop();
  samples.sync([] {});
  std::lock_guard lock(log.mutex);
  ASSERT_GE(log.frames.size(), 5u);
  EXPECT_GE(log.frames.front().time, before);
  EXPECT_LE(log.frames.back().time, MediaTime::now());
  for (std::size_t i = 1; i < log.frames.size(); ++i) EXPECT_GT(log.frames[i].time, log.frames[i - 1].time) << i;
  // Never faster than the rate: one frame per 1/30 s slot, give or take the first wake-up's lateness.
  const auto span = log.frames.back().time - log.frames.front().time;
  EXPECT_GE(span.ns(), std::int64_t(log.frames.size() - 1) * 33'333'333 - 20'000'000);
}

TEST_F(X11RecordingSourceTest, MovingTheSourceRectangleGrabsTheNewPlace) {
  windows.open({40, 400, 80, 80}, 0xFF0000);
  windows.open({200, 400, 80, 80}, 0x0000FF);
  X11RecordingSource source(server.get());
  SampleLog& log = newLog();
  start(source, request({40, 400, 80, 80}), log);
  ASSERT_TRUE(processEventsUntil([&] { return log.count() >= 1; }));
  EXPECT_EQ(log.lastCentre(), 0xFF0000u);
  source.updateSourceRect({200, 400, 80, 80});
  ASSERT_TRUE(processEventsUntil([&] { return log.lastCentre() == 0x0000FFu; }));
  source.stop();
}

TEST_F(X11RecordingSourceTest, StartAnswers) {
  struct Row {
    const char* name;
    std::uint32_t display;
    QRectF rect;
    std::optional<ScreenRecorderError> expected;
  };
  const Row rows[] = {
      {"a connected display", displayID(), {0, 0, 50, 50}, std::nullopt},
      {"a display that is not connected", 0xFFFF, {0, 0, 50, 50}, ScreenRecorderError::displayUnavailable()},
      {"an area off the display", displayID(), {-500, -500, 50, 50}, ScreenRecorderError::displayUnavailable()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    X11RecordingSource source(server.get());
    SampleLog& log = newLog();
    auto r = request(row.rect);
    r.displayID = row.display;
    start(source, r, log);
    ASSERT_TRUE(processEventsUntil([&] { return answered(log); }));
    EXPECT_EQ(*log.completion, row.expected);
  }
  X11RecordingSource source(server.get());
  EXPECT_EQ(source.maximumFrameRate(0xFFFF), 60);
  EXPECT_EQ(source.displayGeometry(0xFFFF), std::nullopt);
  ASSERT_TRUE(source.displayGeometry(displayID()));
  EXPECT_FALSE(source.displayGeometry(displayID())->frame.isEmpty());
}

// The display server knows the window, the content does not list it yet: re-tries 0.2 s apart.
TEST_F(X11RecordingSourceTest, AWindowNotYetListedIsWaitedForUntilStopped) {
  const xcb_window_t w = windows.open({40, 500, 40, 40}, 0x00FFFF, 4242);
  struct Row {
    const char* name;
    int listedFromLoad;  // the load (1-based) from which the content lists the window
    bool stops;
    int expectedLoads;
    std::optional<ScreenRecorderError> expected;
  };
  const Row rows[] = {
      {"listed at once", 1, false, 1, std::nullopt},
      {"listed from the third load", 3, false, 3, std::nullopt},
      {"never listed", 99, false, 5, std::nullopt},
      {"stopped during the wait", 99, true, 1, ScreenRecorderError::cancelled()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto loads = std::make_shared<std::atomic<int>>(0);
    X11RecordingSource source(server.get(), [s = server.get(), loads, w, from = row.listedFromLoad] {
      auto content = ShareableContent::load(*s, false);
      if (++*loads < from && content) std::erase_if(content->windows, [&](auto& x) { return x.windowID == w; });
      return content;
    });
    SampleLog& log = newLog();
    start(source, request({40, 500, 40, 40}, w), log);
    if (row.stops) source.stop();
    ASSERT_TRUE(processEventsUntil([&] { return answered(log); }));
    EXPECT_EQ(*log.completion, row.expected);
    EXPECT_EQ(loads->load(), row.expectedLoads);
    source.stop();
  }
}

void moveWindow(ColourWindows& windows, xcb_window_t w, QPoint to) {
  const std::uint32_t at[] = {std::uint32_t(to.x()), std::uint32_t(to.y())};
  xcb_configure_window(windows.connection(), w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
  windows.sync();
}

TEST_F(X11RecordingSourceTest, AWindowLeftOutNeverShowsOverTheAreaBesideItOrBackOverIt) {
  const xcb_window_t below = windows.open({600, 40, 120, 120}, 0x00FF00);
  const xcb_window_t hidden = windows.open({630, 70, 60, 60}, 0xFF0000);
  X11RecordingSource source(server.get());
  CentreLog& log = newCentreLog();
  RecordingCaptureRequest r = request({600, 40, 120, 120});
  r.excludedWindows = {hidden};
  source.start(r, &samples, log.output(), [](const ScreenRecorderError&) {}, [](auto) {});
  ASSERT_TRUE(processEventsUntil([&] { return log.count() >= 1; }));
  EXPECT_EQ(log.lastCentre(), 0x00FF00u);
  moveWindow(windows, hidden, {760, 70});
  windows.paint(below, 0x0000FF);
  ASSERT_TRUE(processEventsUntil([&] { return log.lastCentre() == 0x0000FFu; }));
  moveWindow(windows, hidden, {630, 70});
  windows.paint(below, 0xFFFF00);
  ASSERT_TRUE(processEventsUntil([&] { return log.lastCentre() == 0xFFFF00u; }));
  for (int i = 0; i < 10; ++i) {
    windows.paint(below, 0x00FF00 + i);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  source.stop();
  samples.sync([] {});
  std::lock_guard lock(log.mutex);
  EXPECT_GE(log.frames.size(), 6u);
  for (const auto& [time, centre] : log.frames) EXPECT_NE(centre, 0xFF0000u);
}

TEST_F(X11RecordingSourceTest, AWindowLeftOutOverOneThatKeepsRepaintingShowsBeneathItWhatThePictureShowsAroundIt) {
  const QRect area(0, 0, 1920, 1080);
  const xcb_window_t below = windows.open(area, 0x000000);
  const xcb_window_t hidden = windows.open({760, 440, 400, 200}, 0xFF0000);
  // Another program repainting the window beneath ours as fast as the server lets it.
  std::atomic<bool> painting = true;
  std::thread painter([&] {
    ColourWindows other;
    for (std::uint32_t n = 1; painting; ++n) other.paint(below, (n * 2654435761u) & 0xFEFEFE);
  });
  X11RecordingSource source(server.get());
  // Samples queued before the source stopped still arrive: what they say outlives the test's body.
  struct Seen {
    std::mutex mutex;
    std::vector<std::pair<QRgb, QRgb>> pixels;  // beneath ours, beside ours
  };
  auto seen = std::make_shared<Seen>();
  RecordingCaptureRequest r = request(area);
  r.options.framesPerSecond = 60;
  r.excludedWindows = {hidden};
  source.start(
      r, &samples,
      [seen](const RecordingSample& s) {
        const QImage& p = std::get<VideoSample>(s).picture;
        std::lock_guard lock(seen->mutex);
        seen->pixels.emplace_back(p.pixel(960, 540) & 0xFFFFFF, p.pixel(20, 20) & 0xFFFFFF);
      },
      [](const ScreenRecorderError&) {}, [](auto) {});
  const bool enough = processEventsUntil([&] {
    std::lock_guard lock(seen->mutex);
    return seen->pixels.size() >= 120;
  });
  source.stop();
  painting = false;
  painter.join();
  samples.sync([] {});
  ASSERT_TRUE(enough);
  std::lock_guard lock(seen->mutex);
  // The first picture plans the reads for the next ones: it reads beneath ours a moment after it.
  int mixed = 0;
  for (std::size_t i = 1; i < seen->pixels.size(); ++i) mixed += seen->pixels[i].first != seen->pixels[i].second;
  EXPECT_EQ(mixed, 0) << "of " << seen->pixels.size() - 1 << " pictures";
}

TEST_F(X11RecordingSourceTest, AWriterThatFallsBehindHasAtMostThreePicturesWaiting) {
  const xcb_window_t w = windows.open({40, 600, 60, 60}, 0x202020);
  X11RecordingSource source(server.get());
  CentreLog& log = newCentreLog();
  source.start(request({40, 600, 60, 60}), &samples, log.output(), [](const ScreenRecorderError&) {}, [](auto) {});
  ASSERT_TRUE(processEventsUntil([&] { return log.count() >= 1; }));
  std::atomic<bool> released = false;
  const MediaTime stuck = MediaTime::now();
  samples.async([&] {
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // Eighteen frame slots of a changing screen while the writer takes nothing.
  for (int i = 0; i < 30; ++i) {
    windows.paint(w, 0x202020 + 8 * i);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const MediaTime freed = MediaTime::now();
  released = true;
  ASSERT_TRUE(processEventsUntil([&] {
    std::lock_guard lock(log.mutex);
    return !log.frames.empty() && log.frames.back().first > freed;
  }));
  source.stop();
  samples.sync([] {});
  std::lock_guard lock(log.mutex);
  const auto waiting = std::ranges::count_if(log.frames, [&](const auto& f) { return f.first > stuck && f.first < freed; });
  EXPECT_GE(waiting, 1);
  EXPECT_LE(waiting, 3);
}

TEST_F(X11RecordingSourceTest, PicturesKeptByTheirConsumerDoNotStopTheGrabs) {
  const xcb_window_t w = windows.open({200, 600, 60, 60}, 0x303030);
  X11RecordingSource source(server.get());
  SampleLog& log = newLog();  // keeps every picture
  start(source, request({200, 600, 60, 60}), log);
  ASSERT_TRUE(processEventsUntil([&] { return log.count() >= 1; }));
  for (int i = 1; i <= 16; ++i) {
    windows.paint(w, 0x303030 + 8 * i);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(processEventsUntil([&] { return log.lastCentre() == 0x303030u + 8 * 16; }));
  source.stop();
  EXPECT_GT(log.count(), 6u);  // more pictures kept than there are segments
}

}  // namespace
}  // namespace pictavo
