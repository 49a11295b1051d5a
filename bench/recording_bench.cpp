// Sustained recording of a changing screen: the movie writer alone at the sizes and rates a recording may use,
// and the live X11 path against ffmpeg's x11grab on the screen of $DISPLAY (bench/recording_x11grab.sh runs
// both on private Xvfb screens): distinct pictures in the movie against frames expected (a repeated picture
// counts as a dropped one), CPU seconds per recorded second, and for ours each stage's share of the time.
// The live rows come twice: picture only (the H.264 movie) and with a new user's options (pointer, clicks and
// keystrokes shown: the intermediate movie), each beside ffmpeg with the same codec and preset, all with
// threads spinning on half the cores (PICTAVO_BENCH_BUSY_THREADS sets their number).

#include "capture/engine/recording/recording_stage_times.h"
#include "capture/engine/recording/recording_writer.h"
#include "capture/engine/recording/x11_recording_source.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/x11/x11_display_server.h"
#include "busy_load.h"
#include "cpu_seconds.h"
#include "movie_frames.h"
#include "screen_window.h"
#include "scratch_file.h"

#include <QProcess>
#include <QStringList>

#include <pthread.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <mutex>
#include <map>
#include <tuple>
#include <vector>
#include <string>
#include <thread>

#include <QColor>
#include <QImage>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using pictavo::bench::childCpuSeconds;
using pictavo::bench::processCpuSeconds;

// Without sound, as ffmpeg's grab is: a new user's options (`defaults`), or the picture alone.
pictavo::RecordingOptions benchOptions(int fps, bool defaults = false) {
  pictavo::RecordingOptions options;
  options.framesPerSecond = fps;
  if (!defaults) options.showsCursor = options.showsClicks = options.showsKeystrokes = false;
  options.recordsSystemAudio = false;
  return options;
}

// Processes spinning beside each live row: PICTAVO_BENCH_BUSY_THREADS, half the cores by default.
int benchBusyThreads() {
  if (const char* text = std::getenv("PICTAVO_BENCH_BUSY_THREADS"); text && *text) return std::max(std::atoi(text), 0);
  return pictavo::bench::BusyLoad::halfTheCores();
}

void benchReportStages(benchmark::State& state, const pictavo::RecordingStageTimes::Totals& totals);

// What ffmpeg's grab kept at a rate, options and desktop in this run, for the live row of the same that follows
// it: the share of the screen's changes it kept and its CPU a recorded second.
struct GrabReference {
  double share = 0;
  double cpuPerSecond = 0;
};
std::map<std::tuple<int, int, int>, GrabReference>& grabReferences() {
  static std::map<std::tuple<int, int, int>, GrabReference> references;
  return references;
}

// Distinct pictures against the frame slots in which the screen changed.
double keptShare(const pictavo::bench::RecordedFrames& recorded, double changes) {
  return changes > 0 ? recorded.distinct / changes : 0;
}

void BM_RecordingWriterSustained(benchmark::State& state) {
  const QSize size(int(state.range(0)), int(state.range(1)));
  const int fps = int(state.range(2));
  const int seconds = 4;
  std::vector<QImage> screens;
  for (int i = 0; i < 8; ++i) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 45, 180, 200));
    for (int y = i * 16; y < size.height(); y += 64) {
      for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 40 * i));
    }
    screens.push_back(image);
  }
  const pictavo::RecordingOptions options = benchOptions(fps);
  const auto url = pictavo::bench::scratchFile("recording.mp4");
  int frames = 0;
  double cpu = 0;
  pictavo::RecordingStageTimes::take();
  for (auto _ : state) {
    auto writer = pictavo::RecordingWriter::create(url, options, false, false, false, false, size);
    if (!writer) {
      state.SkipWithError("writer");
      return;
    }
    const double before = processCpuSeconds();
    for (int i = 0; i < seconds * fps; ++i) {
      (*writer)->appendVideo(screens[i % screens.size()], pictavo::MediaTime::seconds(double(i) / fps));
    }
    (*writer)->finish(pictavo::MediaTime::seconds(seconds), [&](auto result) {
      if (result) frames += result->frameCount;
    });
    cpu += processCpuSeconds() - before;
  }
  std::filesystem::remove(url);
  const double expected = double(seconds) * fps * double(state.iterations());
  state.counters["frames_written"] = frames;
  state.counters["frames_expected"] = expected;
  state.counters["cpu_s_per_recorded_s"] = cpu / (seconds * double(state.iterations()));
  benchReportStages(state, pictavo::RecordingStageTimes::take());
}

// Each stage's time per frame as counters and its share of the summed stage time on stderr.
void benchReportStages(benchmark::State& state, const pictavo::RecordingStageTimes::Totals& totals) {
  using pictavo::RecordingStageTimes::Stage;
  double sum = 0;
  for (double seconds : totals.seconds) sum += seconds;
  std::string line = "stages:";
  for (int i = 0; i < pictavo::RecordingStageTimes::stageCount; ++i) {
    const auto stage = Stage(i);
    const double perFrame = totals.counts[i] ? totals.seconds[i] * 1000 / double(totals.counts[i]) : 0;
    std::string counter = pictavo::RecordingStageTimes::name(stage);
    std::ranges::replace(counter, ' ', '_');
    state.counters[counter + "_ms"] = perFrame;
    char part[96];
    std::snprintf(part, sizeof part, " %s %.0f%% (%.2f ms x %lld)", pictavo::RecordingStageTimes::name(stage),
                  sum > 0 ? totals.seconds[i] * 100 / sum : 0.0, perFrame, static_cast<long long>(totals.counts[i]));
    line += part;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Seconds of each live recording: PICTAVO_BENCH_SECONDS, 20 by default.
int benchLiveSeconds() {
  const char* text = std::getenv("PICTAVO_BENCH_SECONDS");
  const int seconds = text ? std::atoi(text) : 20;
  return seconds > 0 ? seconds : 20;
}

// A window over the whole screen of $DISPLAY repainted in a new colour every 5 ms, so that every frame slot
// sees a changed screen while the X server keeps up. It does not always at 3840x2160: a busy single-threaded
// server fills 33 MB per repaint and answers the grabs too, so the painter keeps when each repaint was done and
// says in how many frame slots the screen changed at all: no recorder can keep more distinct frames than that.
class BenchScreenPainter {
 public:
  // `bareBand`: rows at the bottom of the screen the window leaves to the desktop.
  explicit BenchScreenPainter(int bareBand = 0) : c_(xcb_connect(nullptr, nullptr)) {
    // A busy server may refuse a connection for a moment after the previous run's went away.
    for (int attempt = 0; xcb_connection_has_error(c_) && attempt < 50; ++attempt) {
      xcb_disconnect(c_);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      c_ = xcb_connect(nullptr, nullptr);
    }
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    size_ = QSize(screen->width_in_pixels, screen->height_in_pixels);
    window_ = pictavo::bench::mapScreenWindow(c_, 0x336699, bareBand);
    thread_ = std::thread([this] {
      for (std::uint32_t n = 0; !stopping_; ++n) {
        pictavo::bench::paintScreenWindow(c_, window_, (n * 2654435761u) & 0xFFFFFF);
        {
          std::lock_guard lock(mutex_);
          paints_.push_back(std::chrono::steady_clock::now());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~BenchScreenPainter() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(c_);
  }
  bool usable() const { return thread_.joinable(); }
  QSize size() const { return size_; }
  // The painter's own CPU so far: it stands for the screen's other client, so it is no recorder's cost.
  double cpuSeconds() {
    clockid_t clock{};
    timespec ts{};
    if (pthread_getcpuclockid(thread_.native_handle(), &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
  }

  // The share of the frame slots of `fps` between `from` and `to` in which a repaint was done.
  double changedShare(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to, int fps) {
    const auto slot = std::chrono::nanoseconds(1'000'000'000 / fps);
    const auto slots = std::max<std::int64_t>(1, (to - from) / slot);
    std::vector<bool> changed(std::size_t(slots), false);
    std::lock_guard lock(mutex_);
    for (const auto& paint : paints_) {
      if (paint < from || paint >= from + slots * slot) continue;
      changed[std::size_t((paint - from) / slot)] = true;
    }
    return double(std::ranges::count(changed, true)) / double(slots);
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
  QSize size_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> paints_;
  std::thread thread_;
};

// What a full-screen recording puts on the screen of its own, left out of its pictures: a frame of dashes along
// the screen's edges (shaped to them) and the control pill over a band of desktop at the bottom that the painter
// leaves bare; the desktop there is the root's flat colour, or a picture published as background setters do
// when `published`. All undone at the end.
class BenchChrome {
 public:
  static constexpr int bareBand = 160;

  BenchChrome(QSize screen, bool published) : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = s->root;
    std::free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 4, 0), nullptr));
    rootPixmapAtom_ = atom("_XROOTPMAP_ID");
    if (published) {
      QImage wallpaper(screen, QImage::Format_RGB32);
      for (int y = 0; y < screen.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(wallpaper.scanLine(y));
        for (int x = 0; x < screen.width(); ++x) line[x] = qRgb((x / 8) % 2 ? 40 : 90, 120, (y / 8) % 2 ? 60 : 160);
      }
      wallpaper_ = xcb_generate_id(c_);
      xcb_create_pixmap(c_, s->root_depth, wallpaper_, root_, std::uint16_t(screen.width()), std::uint16_t(screen.height()));
      const xcb_gcontext_t gc = xcb_generate_id(c_);
      xcb_create_gc(c_, gc, wallpaper_, 0, nullptr);
      // In bands: one request may carry a few megabytes only.
      const int rows = std::max(1, int(xcb_get_maximum_request_length(c_) * 4 / 2 / (screen.width() * 4)));
      for (int y = 0; y < screen.height(); y += rows) {
        const int h = std::min(rows, screen.height() - y);
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, wallpaper_, gc, std::uint16_t(screen.width()), std::uint16_t(h), 0,
                      std::int16_t(y), 0, s->root_depth, std::uint32_t(h * wallpaper.bytesPerLine()),
                      wallpaper.constScanLine(y));
      }
      xcb_free_gc(c_, gc);
      xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXMAP, &wallpaper_);
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, rootPixmapAtom_, XCB_ATOM_PIXMAP, 32, 1, &wallpaper_);
    } else {
      const std::uint32_t flat = 0x336699;
      xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXEL, &flat);
    }
    xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
    frame_ = window(QRect(QPoint(), screen), 0xff5a5a);
    std::vector<xcb_rectangle_t> dashes;
    const auto dash = [&](int x, int y, int w, int h) {
      dashes.push_back({std::int16_t(x), std::int16_t(y), std::uint16_t(w), std::uint16_t(h)});
    };
    for (int x = 1; x < screen.width() - 1; x += 12) dash(x, 1, std::min(7, screen.width() - 1 - x), 2);
    for (int x = 1; x < screen.width() - 1; x += 12) dash(x, screen.height() - 3, std::min(7, screen.width() - 1 - x), 2);
    for (int y = 3; y < screen.height() - 3; y += 12) dash(1, y, 2, std::min(7, screen.height() - 3 - y));
    for (int y = 3; y < screen.height() - 3; y += 12) dash(screen.width() - 3, y, 2, std::min(7, screen.height() - 3 - y));
    const xcb_xfixes_region_t region = xcb_generate_id(c_);
    xcb_xfixes_create_region(c_, region, std::uint32_t(dashes.size()), dashes.data());
    xcb_xfixes_set_window_shape_region(c_, frame_, XCB_SHAPE_SK_BOUNDING, 0, 0, region);
    xcb_xfixes_destroy_region(c_, region);
    pill_ = window(QRect(screen.width() / 2 - 180, screen.height() - bareBand / 2 - 28, 360, 56), 0x1e1e1e);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~BenchChrome() {
    if (xcb_connection_has_error(c_)) {
      xcb_disconnect(c_);
      return;
    }
    xcb_destroy_window(c_, frame_);
    xcb_destroy_window(c_, pill_);
    xcb_delete_property(c_, root_, rootPixmapAtom_);
    const std::uint32_t black = 0;
    xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXEL, &black);
    xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
    if (wallpaper_) xcb_free_pixmap(c_, wallpaper_);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    xcb_disconnect(c_);
  }
  BenchChrome(const BenchChrome&) = delete;
  BenchChrome& operator=(const BenchChrome&) = delete;

  std::vector<std::uint32_t> windows() const { return {frame_, pill_}; }

 private:
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
  }
  xcb_window_t window(QRect rect, std::uint32_t rgb) {
    const xcb_window_t w = xcb_generate_id(c_);
    const std::uint32_t values[] = {rgb, 1};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, std::int16_t(rect.x()), std::int16_t(rect.y()),
                      std::uint16_t(rect.width()), std::uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c_, w);
    return w;
  }

  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  xcb_atom_t rootPixmapAtom_ = XCB_ATOM_NONE;
  xcb_pixmap_t wallpaper_ = 0;
  xcb_window_t frame_ = 0;
  xcb_window_t pill_ = 0;
};

// The engine's frame-repeat timer while `running`: every two frame intervals on the sample queue, the newest
// picture repeated up to 0.1 s before the firing was due.
void benchRepeatFrames(pictavo::DispatchQueue* queue, std::weak_ptr<pictavo::RecordingWriter> writer, int fps,
                       std::shared_ptr<std::atomic<bool>> running) {
  const auto interval = std::chrono::milliseconds(2000 / fps);
  const auto due = pictavo::MediaTime::now() + pictavo::MediaTime::milliseconds(interval.count());
  queue->asyncAfter(interval, [queue, writer, fps, running, due] {
    if (!*running) return;
    if (auto w = writer.lock()) w->fillFrames(due - pictavo::MediaTime::milliseconds(100));
    benchRepeatFrames(queue, writer, fps, running);
  });
}

// The live path on the screen of $DISPLAY: grabs through the X11 source, the movie writer on a serial queue
// (with the engine's frame-repeat timer when the movie keeps its rate), for benchLiveSeconds() at range(0) fps,
// with a new user's options when range(1) is 1; with the recording's own chrome left out when range(2) is 1
// (over a desktop with no published picture) or 2 (over a published one).
void BM_RecordingX11Live(benchmark::State& state) {
  const int chromeKind = state.range(2);
  BenchScreenPainter painter(chromeKind ? BenchChrome::bareBand : 0);
  auto server = pictavo::x11::connectX11();
  if (!painter.usable() || !server) {
    state.SkipWithError("needs an X display in DISPLAY (bench/recording_x11grab.sh starts one)");
    return;
  }
  const int fps = int(state.range(0));
  const int seconds = benchLiveSeconds();
  const QSize size = painter.size();
  const pictavo::RecordingOptions options = benchOptions(fps, state.range(1) != 0);
  const auto url = pictavo::bench::scratchFile("recording-live.mp4");
  pictavo::bench::RecordedFrames recorded;
  double changed = 0;
  std::optional<BenchChrome> chrome;
  if (chromeKind) chrome.emplace(size, chromeKind == 2);
  pictavo::RecordingStageTimes::take();
  for (auto _ : state) {
    pictavo::DispatchQueue queue(QStringLiteral("Orbeni.ScreenRecorder.samples"));
    std::shared_ptr<pictavo::RecordingWriter> writer;
    if (auto created = pictavo::RecordingWriter::create(url, options, false, false, false, false, size)) {
      writer = std::move(*created);
    } else {
      state.SkipWithError("writer");
      return;
    }
    pictavo::X11RecordingSource source(server.get());
    pictavo::RecordingCaptureRequest request;
    request.displayID = server->monitors().front().id;
    request.sourceRect = QRectF(QPointF(0, 0), QSizeF(size));
    request.pixelSize = size;
    request.options = options;
    if (chrome) request.excludedWindows = chrome->windows();
    std::atomic<bool> started = false;
    pictavo::bench::BusyLoad load(benchBusyThreads());
    const double before = processCpuSeconds() - painter.cpuSeconds();
    source.start(
        request, &queue, [writer](const pictavo::RecordingSample& s) { writer->deliver(s); },
        [](const pictavo::ScreenRecorderError&) {}, [&](auto) { started = true; });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto from = std::chrono::steady_clock::now();
    auto repeating = std::make_shared<std::atomic<bool>>(writer->keepsFrameRate());
    if (*repeating) benchRepeatFrames(&queue, writer, fps, repeating);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    *repeating = false;
    source.stop();
    changed += painter.changedShare(from, std::chrono::steady_clock::now(), fps) * seconds * fps;
    queue.sync([&] {
      writer->finish(pictavo::MediaTime::now(), [&](auto result) {
        if (result) recorded.written += result->frameCount;
      });
    });
    recorded.cpuSeconds += processCpuSeconds() - painter.cpuSeconds() - before;
    recorded.distinct += pictavo::bench::distinctFrames(url);
  }
  std::filesystem::remove(url);
  recorded.report(state, fps, seconds);
  state.counters["screen_changes"] = changed;
  const double share = keptShare(recorded, changed);
  state.counters["kept_share"] = share;
  // Against ffmpeg's row of the same rate, options and desktop in this run: above 1 keeps more; CPU above 1 costs
  // more.
  if (auto found = grabReferences().find({fps, int(state.range(1)), chromeKind}); found != grabReferences().end()) {
    const GrabReference& reference = found->second;
    if (reference.share > 0) state.counters["vs_x11grab"] = share / reference.share;
    const double cpuPerSecond = recorded.cpuSeconds / (seconds * double(state.iterations()));
    if (reference.cpuPerSecond > 0) state.counters["vs_x11grab_cpu"] = cpuPerSecond / reference.cpuPerSecond;
  }
  benchReportStages(state, pictavo::RecordingStageTimes::take());
}

// The reference: ffmpeg's own X11 grab of the same screen with the codec, preset, bit rate and frame reordering
// our writer picks: for the picture alone (range(1) 0) or a new user's options (1); range(2) as for ours, the
// same desktop with the same windows of ours on it (which ffmpeg records, having no way to leave them out), so
// that the X server and the encoder have the same work as beside ours.
void BM_X11GrabReference(benchmark::State& state) {
  const int chromeKind = int(state.range(2));
  BenchScreenPainter painter(chromeKind ? BenchChrome::bareBand : 0);
  if (!painter.usable()) {
    state.SkipWithError("needs an X display in DISPLAY (bench/recording_x11grab.sh starts one)");
    return;
  }
  const int fps = int(state.range(0));
  const int seconds = benchLiveSeconds();
  const QSize size = painter.size();
  const auto encoding = pictavo::RecordingWriter::Encoding::make(benchOptions(fps, state.range(1) != 0), false, size);
  const bool fast = double(size.width()) * size.height() * fps > 1920.0 * 1080 * 30 || encoding.reordersFrames;
  QStringList codec;
  if (encoding.codec == pictavo::VideoCodec::hevc) {
    codec = {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error"};
  } else {
    codec = {"-c:v", "libx264", "-preset", fast ? "superfast" : "veryfast", "-profile:v", "high"};
  }
  codec << "-b:v" << QString::number(encoding.bitRate) << "-g" << QString::number(2 * fps);
  if (encoding.reordersFrames) codec << "-bf" << "3";
  const auto url = pictavo::bench::scratchFile("x11grab.mp4");
  pictavo::bench::RecordedFrames recorded;
  double changed = 0;
  std::optional<BenchChrome> chrome;
  if (chromeKind) chrome.emplace(size, chromeKind == 2);
  for (auto _ : state) {
    pictavo::bench::BusyLoad load(benchBusyThreads());
    const double before = childCpuSeconds();
    const auto from = std::chrono::steady_clock::now();
    QProcess grab;
    grab.start(QStringLiteral("ffmpeg"),
               QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "x11grab", "-framerate", QString::number(fps),
                           "-video_size", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), "-i",
                           QString::fromLocal8Bit(std::getenv("DISPLAY")), "-t", QString::number(seconds)} +
                   codec + QStringList{"-pix_fmt", "yuv420p", QString::fromStdString(url.string())});
    if (!grab.waitForFinished((seconds + 60) * 1000) || grab.exitCode() != 0) {
      state.SkipWithError("ffmpeg x11grab failed");
      return;
    }
    // Read while the spinners live: once reaped, their time would count among the children's.
    recorded.cpuSeconds += childCpuSeconds() - before;
    // Over the whole run, start and encoding tail included: the painter's pace hardly moves within it.
    changed += painter.changedShare(from, std::chrono::steady_clock::now(), fps) * seconds * fps;
    recorded.written += pictavo::bench::writtenFrames(url);
    recorded.distinct += pictavo::bench::distinctFrames(url);
  }
  std::filesystem::remove(url);
  recorded.report(state, fps, seconds);
  state.counters["screen_changes"] = changed;
  state.counters["kept_share"] = keptShare(recorded, changed);
  grabReferences()[{fps, int(state.range(1)), chromeKind}] = {keptShare(recorded, changed),
                                                   recorded.cpuSeconds / (seconds * double(state.iterations()))};
}

}  // namespace

// {frames per second, a new user's options, chrome}: ffmpeg's row just before ours of the same rate, options and
// desktop, so that the two meet the same load in turns and ours can report its ratio to ffmpeg's; without and
// with our chrome ({…, 0}, {…, 1} over a bare desktop, {…, 2} over a published picture).
const bool registeredLiveRows = [] {
  for (const int fps : {30, 60}) {
    for (const int defaults : {0, 1}) {
      for (const int chrome : {0, 1, 2}) {
        benchmark::RegisterBenchmark("BM_X11GrabReference", BM_X11GrabReference)
            ->Args({fps, defaults, chrome})
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark("BM_RecordingX11Live", BM_RecordingX11Live)
            ->Args({fps, defaults, chrome})
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->Iterations(1);
      }
    }
  }
  return true;
}();

BENCHMARK(BM_RecordingWriterSustained)
    ->Args({1920, 1080, 30})
    ->Args({1920, 1080, 60})
    ->Args({3840, 2160, 30})
    ->Args({3840, 2160, 60})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK_MAIN();
