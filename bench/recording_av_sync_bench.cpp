// Picture and sound keep together over a long recording. On a private display and sound server a full-screen
// window turns white at the moment a 1 kHz tone is heard, six times over a recording of the screen, its system
// audio (the monitor of the sink "test") and a microphone (the monitor of a second sink, "voice", into which a
// second player sounds the same tone at the same moment) at 60 fps; in the movie each flash's first white frame
// and each track's onset are found again and their distance reported (positive: the picture comes after the
// sound; each flash's own lateness on screen, measured by the window, is taken off). PICTAVO_AV_SYNC_SECONDS sets
// the length (60 s by default; 600 for ten minutes) and PICTAVO_AV_SYNC_BUSY_THREADS a number of threads spinning
// beside it, for a loaded machine. A change is grabbed at the first frame slot after it, so up to one frame
// interval (16.7 ms) of that distance is the frame grid's, not a skew: the flashes fall 5 ms later on the grid
// each time (the tone's own step), so the least distance is at most the skew and the greatest at least the skew
// plus most of the grid.

#include "capture/engine/recording/recording_test_support.h"
#include "capture/engine/recording/screen_recorder.h"
#include "capture/engine/recording/x11_recording_source.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/private_sound_server.h"
#include "platform/testing/test_display.h"
#include "platform/x11/x11_display_server.h"
#include "busy_load.h"
#include "screen_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <pulse/simple.h>
#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using pictavo::MediaTime;
namespace fs = std::filesystem;

constexpr int kSampleRate = 48000;
constexpr int kChunkFrames = 240;  // 5 ms
constexpr int kFlashMs = 300;

// Silence into a sink with a short buffer, and on request a tone: `beep` says, on the player's thread, when the
// tone's first sample will be heard.
class TonePlayer {
 public:
  explicit TonePlayer(const char* sink) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kSampleRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = attr.prebuf = attr.minreq = attr.fragsize = std::uint32_t(-1);
    attr.tlength = 4 * kChunkFrames * sizeof(float);
    int error = 0;
    stream_ = pa_simple_new(nullptr, "av sync bench", PA_STREAM_PLAYBACK, sink, "tone", &spec, nullptr, &attr, &error);
    if (stream_) thread_ = std::thread([this] { run(); });
  }
  ~TonePlayer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (stream_) pa_simple_free(stream_);
  }
  bool usable() const { return stream_ != nullptr; }
  void beep(std::function<void(MediaTime heard)> onset) {
    std::lock_guard lock(mutex_);
    pending_ = std::move(onset);
  }

 private:
  void run() {
    std::vector<float> chunk(kChunkFrames);
    std::int64_t toneLeft = 0;
    std::int64_t n = 0;
    while (!stopping_) {
      std::function<void(MediaTime)> onset;
      {
        std::lock_guard lock(mutex_);
        onset = std::exchange(pending_, nullptr);
      }
      if (onset) {
        // What is written now is heard after everything already queued, and the queue is short.
        int error = 0;
        const pa_usec_t latency = pa_simple_get_latency(stream_, &error);
        onset(MediaTime::now() + MediaTime::nanoseconds(latency == pa_usec_t(-1) ? 0 : std::int64_t(latency) * 1000));
        toneLeft = std::int64_t(kSampleRate) * kFlashMs / 1000;
        n = 0;
      }
      for (float& sample : chunk) {
        sample = toneLeft > 0 ? 0.5f * float(std::sin(2 * std::numbers::pi * 1000 * double(n++) / kSampleRate)) : 0.f;
        if (toneLeft > 0) --toneLeft;
      }
      int error = 0;
      if (pa_simple_write(stream_, chunk.data(), chunk.size() * sizeof(float), &error) < 0) return;
    }
  }

  pa_simple* stream_ = nullptr;
  std::mutex mutex_;
  std::function<void(MediaTime)> pending_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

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
  // How late each flash was on screen after the moment it was due, in ms.
  std::vector<double> lateness() {
    std::lock_guard lock(mutex_);
    return lateness_;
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
      pictavo::bench::paintScreenWindow(c_, window_, 0xFFFFFF);
      const double late = double((MediaTime::now() - at).ns()) / 1e6;
      std::this_thread::sleep_for(std::chrono::milliseconds(kFlashMs));
      pictavo::bench::paintScreenWindow(c_, window_, 0x000000);
      lock.lock();
      lateness_.push_back(late);
    }
  }
  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<MediaTime> due_;
  std::vector<double> lateness_;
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

struct Track {
  const char* name;
  int index;  // the movie's audio track: the microphone first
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
  Track tracks[] = {{"microphone", 0, {}}, {"system", 1, {}}};
  double startDifference = 0;
  for (auto _ : state) {
    std::optional<pictavo::ScreenRecorder::Outcome> outcome;
    auto engine = pictavo::recording_test::makeLiveRecorder(
        std::make_shared<pictavo::X11RecordingSource>(display.get()), outcome);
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
    // How much later than the system's tone the microphone's was heard, each flash, in ms.
    std::mutex heardMutex;
    std::vector<double> voiceAfterSystem;
    QElapsedTimer clock;
    clock.start();
    for (int flash = 1; flash <= flashes; ++flash) {
      waitFor(qint64(flash) * seconds * 1000 / flashes - 500 + flash * 5 - clock.elapsed());
      auto systemHeard = std::make_shared<std::optional<MediaTime>>();
      system.beep([&window, systemHeard, &heardMutex](MediaTime heard) {
        window.flashAt(heard);
        std::lock_guard lock(heardMutex);
        *systemHeard = heard;
      });
      voice.beep([systemHeard, &heardMutex, &voiceAfterSystem](MediaTime heard) {
        // The system player answers within a few milliseconds; its moment is taken as it stands then.
        for (int i = 0; i < 200; ++i) {
          {
            std::lock_guard lock(heardMutex);
            if (*systemHeard) {
              voiceAfterSystem.push_back(double((heard - **systemHeard).ns()) / 1e6);
              return;
            }
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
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
    const std::vector<double> pictures = videoOnsets(movie);
    const std::vector<double> lateness = window.lateness();
    for (Track& track : tracks) {
      const std::vector<double> sounds = audioOnsets(movie, track.index);
      for (std::size_t i = 0; i < pictures.size(); ++i) {
        const double picture = pictures[i];
        const auto nearest = std::ranges::min_element(sounds, {}, [&](double s) { return std::abs(s - picture); });
        if (nearest == sounds.end() || std::abs(*nearest - picture) > 0.5) continue;
        // The microphone's tone was heard a little after the system's: measured from the moment it was heard.
        const double shift = track.index == 0 && i < voiceAfterSystem.size() ? voiceAfterSystem[i] : 0.0;
        // A flash that reached the screen late is the picture's lateness, not the sound's.
        const double late = pictures.size() == lateness.size() ? lateness[i] : 0.0;
        track.distances.push_back((picture - *nearest) * 1000 + shift - late);
        std::fprintf(stderr, "%s: flash at %.3f s: the picture %+.1f ms after the sound (on screen %.1f ms late)\n",
                     track.name, *nearest, track.distances.back(), late);
      }
    }
    fs::remove_all(movie.parent_path());
  }
  const std::vector<double> lateness = window.lateness();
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
  if (!lateness.empty()) state.counters["flash_late_max_ms"] = *std::ranges::max_element(lateness);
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
