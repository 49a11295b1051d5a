// Picture and sound keep together over a long recording. On a private display and sound server a full-screen
// window turns white at the moment a 1 kHz tone is heard, six times over a recording of the screen, its system
// audio (the monitor of the sink "test") and a microphone (the monitor of a second sink, "voice", into which a
// second player sounds the same tone at the same moment) at 60 fps. PICTAVO_AV_SYNC_SECONDS sets the length (60 s
// by default; 600 for ten minutes) and PICTAVO_AV_SYNC_BUSY_THREADS a number of threads spinning beside it, for a
// loaded machine.
//
// The figure is the skew itself, without the frame grid: the movie's first frame is the first picture grabbed,
// so every moment of the monotonic clock has a place in the movie, and each track's tone onset is compared with
// the place of the moment the server says the tone was heard (positive: the sound comes early, so the picture
// after it). The picture's own place is checked beside it: each flash's first white frame must stand in the slot
// of a grab made while or after the flash was painted. The distance with the frame grid (the first white frame
// against the tone, as earlier runs measured) is printed too.

#include "capture/engine/recording/recording_test_support.h"
#include "capture/engine/recording/screen_recorder.h"
#include "capture/engine/recording/x11_recording_source.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/private_sound_server.h"
#include "platform/testing/test_display.h"
#include "platform/x11/x11_display_server.h"
#include "busy_load.h"
#include "screen_window.h"
#include "tone_player.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace {

using pictavo::MediaTime;
using pictavo::bench::TonePlayer;
namespace fs = std::filesystem;

constexpr int kFlashMs = TonePlayer::toneMs;

// A black window over the whole screen that turns white for a flash at a given moment, on a thread of its own.
class FlashWindow {
 public:
  FlashWindow() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    window_ = pictavo::bench::mapScreenWindow(c_, 0x000000);
    pictavo::bench::paintScreenWindow(c_, window_, 0x000000);
    thread_ = std::thread([this] { run(); });
  }
  ~FlashWindow() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(c_);
  }
  bool usable() const { return thread_.joinable(); }
  void flashAt(MediaTime at) {
    {
      std::lock_guard lock(mutex_);
      due_.push_back(at);
    }
    wake_.notify_all();
  }
  // Each flash's painting: asked for at `asked`, on screen by `shown`.
  struct Painted {
    MediaTime due, asked, shown;
  };
  std::vector<Painted> painted() {
    std::lock_guard lock(mutex_);
    return painted_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || !due_.empty(); });
      if (stopping_) return;
      const MediaTime at = due_.front();
      due_.erase(due_.begin());
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<std::int64_t>(0, (at - MediaTime::now()).ns())));
      const MediaTime asked = MediaTime::now();
      pictavo::bench::paintScreenWindow(c_, window_, 0xFFFFFF);
      const MediaTime shown = MediaTime::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(kFlashMs));
      pictavo::bench::paintScreenWindow(c_, window_, 0x000000);
      lock.lock();
      painted_.push_back({at, asked, shown});
    }
  }
  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<MediaTime> due_;
  std::vector<Painted> painted_;
  bool stopping_ = false;
  std::thread thread_;
};

// Lets the event loop run without spinning, so the recording has the machine.
void waitFor(qint64 milliseconds) {
  if (milliseconds <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(std::chrono::milliseconds(milliseconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// ffmpeg's log of one stream of the movie through a filter, with the movie's own timestamps; what the output
// wrote goes to `output`. Empty when ffmpeg fails.
QString ffmpegLog(const fs::path& movie, const QString& map, const QStringList& filterAndOutput,
                  QByteArray* output = nullptr) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-nostats", "-copyts", "-i",
                                                     QString::fromStdString(movie.string()), "-map", map} +
                                             filterAndOutput);
  QByteArray out;
  QByteArray err;
  while (ffmpeg.state() != QProcess::NotRunning) {
    ffmpeg.waitForReadyRead(1000);
    out += ffmpeg.readAllStandardOutput();
    err += ffmpeg.readAllStandardError();
  }
  out += ffmpeg.readAllStandardOutput();
  err += ffmpeg.readAllStandardError();
  if (output) *output = out;
  return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 ? QString::fromUtf8(err) : QString();
}

// Times of the frames at which the picture turns from dark to light.
std::vector<double> videoOnsets(const fs::path& movie) {
  const QString log = ffmpegLog(movie, QStringLiteral("0:v:0"),
                                {"-vf", "scale=2:2,format=gray,showinfo", "-fps_mode", "passthrough", "-f", "null", "-"});
  static const QRegularExpression frame(QStringLiteral(R"(pts_time:(\S+).*mean:\[(\d+))"));
  std::vector<double> onsets;
  bool light = false;
  for (const QString& line : log.split('\n')) {
    const auto match = frame.match(line);
    if (!match.hasMatch()) continue;
    const bool now = match.captured(2).toInt() > 128;
    if (now && !light) onsets.push_back(match.captured(1).toDouble());
    light = now;
  }
  return onsets;
}

// Times at which the sound turns loud after at least 50 ms without, to the sample: each decoded frame's own
// timestamp plus the sample's place in it.
std::vector<double> audioOnsets(const fs::path& movie, int track) {
  QByteArray samples;
  const QString log = ffmpegLog(movie, QStringLiteral("0:a:%1").arg(track), {"-af", "ashowinfo", "-ac", "1", "-f", "f32le", "-"},
                                &samples);
  static const QRegularExpression frame(QStringLiteral(R"(pts_time:(\S+).* rate:(\d+) nb_samples:(\d+))"));
  struct Frame {
    std::int64_t first;
    double time;
    int rate;
  };
  std::vector<Frame> frames;
  std::int64_t total = 0;
  for (const QString& line : log.split('\n')) {
    const auto match = frame.match(line);
    if (!match.hasMatch()) continue;
    frames.push_back({total, match.captured(1).toDouble(), match.captured(2).toInt()});
    total += match.captured(3).toLongLong();
  }
  const auto* data = reinterpret_cast<const float*>(samples.constData());
  const std::int64_t count = std::min<std::int64_t>(total, samples.size() / std::int64_t(sizeof(float)));
  std::vector<double> onsets;
  std::int64_t lastLoud = std::numeric_limits<std::int64_t>::min() / 2;
  std::size_t f = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    while (f + 1 < frames.size() && frames[f + 1].first <= i) ++f;
    if (std::abs(data[i]) <= 0.25f) continue;
    if (i - lastLoud > frames[f].rate / 20) onsets.push_back(frames[f].time + double(i - frames[f].first) / frames[f].rate);
    lastLoud = i;
  }
  return onsets;
}

int environmentNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// The screen source as it is, noting when each picture was grabbed: the movie's first frame is the recorder's
// time origin, so that a moment on the monotonic clock has a known place in the movie.
class StampedSource : public pictavo::RecordingCaptureSource {
 public:
  explicit StampedSource(std::shared_ptr<RecordingCaptureSource> source) : source_(std::move(source)) {}
  std::optional<DisplayGeometry> displayGeometry(std::uint32_t id) override { return source_->displayGeometry(id); }
  std::optional<QRectF> primaryDisplayFrame() override { return source_->primaryDisplayFrame(); }
  int maximumFrameRate(std::uint32_t id) override { return source_->maximumFrameRate(id); }
  bool supportsHDR(std::uint32_t id) override { return source_->supportsHDR(id); }
  bool canRecordMicrophone(const pictavo::RecordingOptions& o) override { return source_->canRecordMicrophone(o); }
  bool canRecordSystemAudio() override { return source_->canRecordSystemAudio(); }
  double cursorScale() override { return source_->cursorScale(); }
  void start(const pictavo::RecordingCaptureRequest& request, pictavo::DispatchQueue* queue, Output output,
             Failure failure, Completion completion) override {
    source_->start(
        request, queue,
        [this, output = std::move(output)](const pictavo::RecordingSample& sample) {
          if (const auto* video = std::get_if<pictavo::VideoSample>(&sample)) {
            std::lock_guard lock(mutex_);
            grabs_.push_back(video->time);
          }
          output(sample);
        },
        std::move(failure), std::move(completion));
  }
  void updateSourceRect(const QRectF& rect) override { source_->updateSourceRect(rect); }
  void stop() override { source_->stop(); }

  std::vector<MediaTime> grabs() {
    std::lock_guard lock(mutex_);
    return grabs_;
  }

 private:
  std::shared_ptr<RecordingCaptureSource> source_;
  std::mutex mutex_;
  std::vector<MediaTime> grabs_;
};

double msBetween(MediaTime from, MediaTime to) { return double((to - from).ns()) / 1e6; }

// The onset in `onsets` (s) nearest to `expected` (s), within half a second.
std::optional<double> nearestOnset(const std::vector<double>& onsets, double expected) {
  const auto nearest = std::ranges::min_element(onsets, {}, [&](double t) { return std::abs(t - expected); });
  if (nearest == onsets.end() || std::abs(*nearest - expected) > 0.5) return std::nullopt;
  return *nearest;
}

struct Track {
  const char* name;
  int index;  // the movie's audio track: the microphone first
  pictavo::bench::TonePlayer* player;
  std::vector<double> distances;
};

void BM_RecordingAvSync(benchmark::State& state) {
  pictavo::testing::PrivateSoundServer sound({QStringLiteral("module-null-sink sink_name=voice")});
  auto display = pictavo::x11::connectX11();
  if (!sound.ready() || !display) {
    state.SkipWithError("needs pulseaudio and the private display");
    return;
  }
  TonePlayer system("test");
  TonePlayer voice("voice");
  FlashWindow window;
  if (!system.usable() || !voice.usable() || !window.usable()) {
    state.SkipWithError("no tone or no window");
    return;
  }
  const int seconds = environmentNumber("PICTAVO_AV_SYNC_SECONDS", 60);
  pictavo::bench::BusyLoad load(environmentNumber("PICTAVO_AV_SYNC_BUSY_THREADS", 0));
  constexpr int flashes = 6;
  Track tracks[] = {{"microphone", 0, &voice, {}}, {"system", 1, &system, {}}};
  std::vector<double> pictureLags;
  int framesOffTheirGrabs = 0;
  double startDifference = 0;
  for (auto _ : state) {
    std::optional<pictavo::ScreenRecorder::Outcome> outcome;
    auto source = std::make_shared<StampedSource>(std::make_shared<pictavo::X11RecordingSource>(display.get()));
    auto engine = pictavo::recording_test::makeLiveRecorder(source, outcome);
    pictavo::RecordingOptions options = pictavo::recording_test::plainLiveOptions();
    options.framesPerSecond = 60;
    options.recordsSystemAudio = true;
    options.microphoneID = QStringLiteral("voice.monitor");
    const QSize size = display->monitors().front().geometry.size();
    if (const auto error = pictavo::recording_test::startLive(*engine, *display, QRect(QPoint(), size), options,
                                                              QStringLiteral("AV"))) {
      state.SkipWithError(error->message().toStdString().c_str());
      return;
    }
    QElapsedTimer clock;
    clock.start();
    for (int flash = 1; flash <= flashes; ++flash) {
      waitFor(qint64(flash) * seconds * 1000 / flashes - 500 + flash * 5 - clock.elapsed());
      system.beep([&window](MediaTime heard) { window.flashAt(heard); });
      voice.beep([](MediaTime) {});
    }
    waitFor(qint64(seconds) * 1000 + 500 - clock.elapsed());
    engine->stop();
    pictavo::processEventsUntil([&] { return outcome.has_value(); }, std::chrono::minutes(5));
    if (!outcome || !outcome->has_value()) {
      state.SkipWithError("the recording failed");
      return;
    }
    const fs::path movie = (*outcome)->fileURL;
    const auto info = pictavo::recording_test::probe(movie);
    double videoStart = 0;
    double audioStart = 0;
    for (const auto& stream : info["streams"]) {
      (stream["codec_type"] == "video" ? videoStart : audioStart) = pictavo::recording_test::number(stream["start_time"]);
    }
    startDifference = (audioStart - videoStart) * 1000;
    const std::vector<MediaTime> grabs = source->grabs();
    if (grabs.empty()) {
      state.SkipWithError("no picture was grabbed");
      return;
    }
    const MediaTime origin = grabs.front();
    const auto movieTime = [&](MediaTime t) { return msBetween(origin, t) / 1000; };
    const auto slot = [](double s) { return std::llround(s * 60); };
    // The picture's own place: where the movie put each flash's first white frame against when it was painted.
    // Its frame must stand in the slot of a grab made after the painting was asked for, and no later than the
    // first grab after it was on screen; else the origin is not the movie's.
    const std::vector<double> pictures = videoOnsets(movie);
    const auto painted = window.painted();
    std::vector<double> shownLags(painted.size(), 0.0);
    for (std::size_t i = 0; i < painted.size(); ++i) {
      const auto picture = nearestOnset(pictures, movieTime(painted[i].asked));
      if (!picture) continue;
      const auto firstAfter = [&](MediaTime t) { return std::ranges::lower_bound(grabs, t); };
      const auto asked = firstAfter(painted[i].asked);
      const auto shown = firstAfter(painted[i].shown);
      const bool inItsSlot = asked != grabs.end() && shown != grabs.end() && slot(*picture) >= slot(movieTime(*asked)) &&
                             slot(*picture) <= slot(movieTime(*shown));
      if (!inItsSlot) ++framesOffTheirGrabs;
      pictureLags.push_back(*picture * 1000 - msBetween(origin, painted[i].asked));
      shownLags[i] = *picture * 1000 - msBetween(origin, painted[i].shown);
      std::fprintf(stderr,
                   "picture: flash %zu at %.3f s: first white frame %+.1f ms after its painting was asked for "
                   "(on screen %.1f ms after that, %.1f ms after the tone was due)%s\n",
                   i + 1, *picture, pictureLags.back(), msBetween(painted[i].asked, painted[i].shown),
                   msBetween(painted[i].due, painted[i].shown), inItsSlot ? "" : "; NOT in its grab's slot");
    }
    // The sound's place: where the movie put each tone's onset against when the server says it was heard, on
    // the picture's clock. Positive: the sound comes early, so the picture comes after it.
    for (Track& track : tracks) {
      const std::vector<double> sounds = audioOnsets(movie, track.index);
      const auto heard = track.player->heard();
      for (std::size_t i = 0; i < heard.size(); ++i) {
        if (!heard[i]) {
          std::fprintf(stderr, "%s: tone %zu: no timing answer covered it\n", track.name, i + 1);
          continue;
        }
        const auto sound = nearestOnset(sounds, movieTime(*heard[i]));
        if (!sound) continue;
        track.distances.push_back(msBetween(origin, *heard[i]) - *sound * 1000);
        std::fprintf(stderr,
                     "%s: tone %zu at %.3f s: the picture %+.1f ms after the sound (%+.1f ms with the frame grid)\n",
                     track.name, i + 1, *sound, track.distances.back(),
                     track.distances.back() + (i < shownLags.size() ? shownLags[i] : 0.0));
      }
    }
    fs::remove_all(movie.parent_path());
  }
  state.counters["audio_start_minus_video_start_ms"] = startDifference;
  for (const Track& track : tracks) {
    const std::string prefix = track.name;
    state.counters[prefix + "_flashes_found"] = double(track.distances.size());
    if (track.distances.empty()) continue;
    state.counters[prefix + "_distance_first_ms"] = track.distances.front();
    state.counters[prefix + "_distance_last_ms"] = track.distances.back();
    state.counters[prefix + "_distance_least_ms"] = *std::ranges::min_element(track.distances);
    state.counters[prefix + "_distance_greatest_ms"] = *std::ranges::max_element(track.distances);
  }
  if (!pictureLags.empty()) {
    state.counters["picture_after_painting_least_ms"] = *std::ranges::min_element(pictureLags);
    state.counters["picture_after_painting_greatest_ms"] = *std::ranges::max_element(pictureLags);
  }
  state.counters["pictures_off_their_grabs"] = framesOffTheirGrabs;
}

}  // namespace

BENCHMARK(BM_RecordingAvSync)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // A private home (so a private sound server) and display; gone when the run ends.
  pictavo::testing::TemporaryHome home;
  std::string error;
  auto display = pictavo::testing::TestDisplay::start({}, &error);
  if (display) {
    ::setenv("DISPLAY", display->name().c_str(), 1);
  } else {
    std::fprintf(stderr, "private display: %s\n", error.c_str());
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  {
    QCoreApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
