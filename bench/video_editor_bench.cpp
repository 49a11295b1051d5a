// The editor's preview on a 10-minute 1080p30 recording made by our movie writer: how long a seek takes until the
// frame at the new playhead is shown (drawn at a 1152 × 648 stage), for 50 random seeks (median and 95th
// percentile), steps of one frame and of one second, and a ruler drag asking 60 seeks a second for 3 s, each with
// and without a backdrop; and how long opening the movie takes until its first frame shows. Beside them, in the
// same run, FFmpeg's own tool decoding one frame at the same random moments (`ffmpeg -ss T -i movie -frames:v 1
// -f null -`). The frame rate a drag shows is the preview's frame rate while scrubbing. Also: how long Play waits
// for its first sound at 1 % and at 90 % of a 20-minute recording with two tracks (the figures should be close:
// the mix starts where playback starts), and how long pause() holds the interface thread while the playing
// preview decodes after a seek. And captions: how long storing an hour of them (a fix to one line) holds the
// interface thread, beside how long until they are written; and making captions of 30 minutes of speech as the
// editor makes them (time and the process's peak memory).

#include "captions/video_caption_maker.h"
#include "capture/engine/recording/recording_writer.h"
#include "capture/store/capture_store.h"
#include "media/export/movie_reader.h"
#include "media/export/video_audio_mixdown.h"
#include "media/export/video_edit_composition.h"
#include "media/export/video_scene_source.h"
#include "platform/notifications/notification_center.h"
#include "speech/speech_test_support.h"
#include "video/editor/editing/video_edit_test_host.h"
#include "video/editor/editing/video_editor_captions.h"
#include "video/editor/video_preview_player.h"
#include "offscreen_main.h"
#include "peak_memory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

using namespace pictavo;
using Clock = std::chrono::steady_clock;

constexpr double movieSeconds = 600;
constexpr QSize stage(1152, 648);

// Made once and kept beside the build for later runs: writing it takes minutes.
std::filesystem::path tenMinuteMovie() {
  const std::filesystem::path folder = std::filesystem::path(PICTAVO_BENCH_FIXTURES);
  const std::filesystem::path movie = folder / "editor-600s-1080p30.mp4";
  if (std::filesystem::exists(movie)) return movie;
  std::filesystem::create_directories(folder);
  const std::filesystem::path partial = folder / "editor-600s-1080p30.partial.mp4";
  RecordingOptions options;
  options.showsCursor = false;
  options.recordsSystemAudio = false;
  auto writer = RecordingWriter::create(partial, options, false, false, true, false, {1920, 1080});
  if (!writer) return {};
  QImage picture(1920, 1080, QImage::Format_RGB32);
  for (int i = 0; i < int(movieSeconds * 30); ++i) {
    // A screen that changes everywhere a little and in one place a lot: text-like bands and a moving block.
    picture.fill(QColor::fromHsv((i / 30) % 360, 40, 235));
    QPainter painter(&picture);
    for (int row = 0; row < 20; ++row) painter.fillRect(QRect(80, 60 + row * 48, 600 + (row * 37 + i) % 900, 18), QColor(60, 60, 70));
    painter.fillRect(QRect(200 + (i * 7) % 1400, 700, 240, 240), QColor::fromHsv((i * 3) % 360, 200, 200));
    painter.end();
    (*writer)->deliver(VideoSample{picture, MediaTime::seconds(10 + i / 30.0)});
  }
  bool done = false;
  (*writer)->finish(MediaTime::seconds(10 + movieSeconds), [&](RecordingWriter::FinishResult result) { done = result.has_value(); });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  std::filesystem::rename(partial, movie);
  return movie;
}

struct Preview {
  VideoPreviewPlayer player;
  std::optional<double> shown;

  // The player over the whole recording as the editor builds it: plain, or with a backdrop around the picture.
  Preview(const std::filesystem::path& movie, bool backdrop) {
    const auto reader = MovieReader::open(movie);
    const VideoFileInfo info = (*reader)->info();
    VideoEdit edit;
    if (backdrop) {
      edit.look = VideoLook{};
      edit.look->background = QStringLiteral("sunset");
      edit.look->padding = 0.08;
      edit.look->roundness = 0.4;
      edit.look->shadow = 0.5;
    }
    const VideoTimeMap map(edit, info.duration);
    VideoEditComposition::Inputs inputs;
    inputs.audioRoles = info.audioRoles;
    VideoSceneRenderer::Source source;
    source.size = info.pixelSize;
    source.duration = info.duration;
    VideoPreviewPlayer::Item item;
    item.movie = movie;
    item.composition = std::make_shared<const VideoEditComposition>(*VideoEditComposition::make(inputs, map));
    item.scene = std::make_shared<VideoSceneSource>(std::make_shared<const VideoSceneRenderer>(edit, source), map,
                                                    (*reader)->orientation(), 1);
    item.framesPerSecond = info.framesPerSecond;
    player.setDisplaySize(stage);
    player.onFrame = [this](const QImage&, double time) { shown = time; };
    player.setItem(std::move(item));
    showAt(0);
  }

  // Seeks and waits for that frame on the screen; seconds it took.
  double seek(double time) {
    const auto start = Clock::now();
    player.seek(time);
    showAt(time);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  void showAt(double time) {
    while (!shown || std::abs(*shown - time) > 1e-9) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

std::vector<double> randomMoments(int count) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> moment(0, movieSeconds - 1);
  std::vector<double> moments(std::size_t(count), 0);
  for (double& t : moments) t = moment(random);
  return moments;
}

void reportSpread(benchmark::State& state, std::vector<double> seconds) {
  std::ranges::sort(seconds);
  state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000;
  state.counters["p95_ms"] = seconds[std::min(seconds.size() - 1, seconds.size() * 95 / 100)] * 1000;
}

void BM_RandomSeeks(benchmark::State& state) {
  Preview preview(tenMinuteMovie(), state.range(0) != 0);
  std::vector<double> took;
  for (auto _ : state)
    for (double t : randomMoments(50)) took.push_back(preview.seek(t));
  reportSpread(state, took);
}

void BM_SteppedSeeks(benchmark::State& state) {
  Preview preview(tenMinuteMovie(), state.range(0) != 0);
  const double step = state.range(1) == 0 ? 1.0 / 30 : 1.0;
  std::vector<double> took;
  double t = 300;
  preview.seek(t);
  for (auto _ : state)
    for (int i = 0; i < 20; ++i) took.push_back(preview.seek(t += (i % 2 == 0 ? step : -step / 2)));
  reportSpread(state, took);
}

// A ruler drag: a seek every 1/60 s for 3 s whether or not the last frame came; frames that reach the screen.
void BM_RulerDrag(benchmark::State& state) {
  Preview preview(tenMinuteMovie(), state.range(0) != 0);
  int frames = 0;
  preview.player.onFrame = [&](const QImage&, double) { ++frames; };
  for (auto _ : state) {
    frames = 0;
    const auto start = Clock::now();
    for (int i = 0; i < 180; ++i) {
      preview.player.seek(200 + i * 0.05);
      const auto due = start + std::chrono::microseconds(16'667 * (i + 1));
      while (Clock::now() < due) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    state.counters["shown_fps"] = frames / 3.0;
  }
}

// Space on a paused frame: play() to the first frame after that moment on the screen.
void BM_PlayToFirstMovingFrame(benchmark::State& state) {
  Preview preview(tenMinuteMovie(), state.range(0) != 0);
  std::vector<double> took;
  for (auto _ : state)
    for (double t : randomMoments(20)) {
      preview.seek(t);
      const auto start = Clock::now();
      preview.player.play();
      while (!preview.shown || *preview.shown <= t + 1e-6) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      took.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      preview.player.pause();
    }
  reportSpread(state, took);
}

void BM_OpenToFirstFrame(benchmark::State& state) {
  const std::filesystem::path movie = tenMinuteMovie();
  for (auto _ : state) Preview preview(movie, state.range(0) != 0);
}

void BM_FFmpegDecodesOneFrame(benchmark::State& state) {
  const QString movie = QString::fromStdString(tenMinuteMovie().string());
  std::vector<double> took;
  for (auto _ : state)
    for (double t : randomMoments(50)) {
      const auto start = Clock::now();
      QProcess::execute(QStringLiteral("ffmpeg"), {"-v", "error", "-ss", QString::number(t, 'f', 3), "-i", movie,
                                                   "-frames:v", "1", "-f", "null", "-"});
      took.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
  reportSpread(state, took);
}

// Two tone tracks of 20 minutes in AAC, as a recording's microphone and system sound; made once.
std::filesystem::path twentyMinuteSound() {
  const std::filesystem::path folder = std::filesystem::path(PICTAVO_BENCH_FIXTURES);
  const std::filesystem::path sound = folder / "editor-1200s-two-tracks.m4a";
  if (std::filesystem::exists(sound)) return sound;
  std::filesystem::create_directories(folder);
  const QString partial = QString::fromStdString((folder / "editor-1200s-two-tracks.partial.m4a").string());
  QProcess::execute(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-y", "-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*330*t):s=48000:d=1200", "-f",
                     "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*550*t)|0.3*sin(2*PI*660*t):s=48000:d=1200", "-map", "0",
                     "-map", "1", "-c:a", "aac", "-f", "mp4", partial});
  std::filesystem::rename(partial.toStdString(), sound);
  return sound;
}

void BM_PlayToFirstSound(benchmark::State& state) {
  const std::filesystem::path sound = twentyMinuteSound();
  VideoTimeMap map(VideoEdit{}, 1200);
  VideoEditComposition::Inputs inputs;
  inputs.audioRoles = {RecordingAudioRole::microphone, RecordingAudioRole::systemAudio};
  const VideoEditComposition composition = *VideoEditComposition::make(inputs, map);
  VideoAudioMixdown::Inputs mix;
  mix.composition = &composition;
  mix.sources = {{sound, 0}, {sound, 1}};
  mix.liveGains = true;
  mix.gain = [](RecordingAudioRole) { return 1.0; };
  mix.start = std::int64_t(1200 * 48000 * double(state.range(0)) / 100);
  for (auto _ : state) {
    VideoAudioMixdown::Stream stream(mix);
    benchmark::DoNotOptimize(stream.next(1024));
  }
}

void BM_PauseDuringASeekDecode(benchmark::State& state) {
  Preview preview(tenMinuteMovie(), false);
  std::vector<double> took;
  for (auto _ : state)
    for (double t : randomMoments(20)) {
      preview.player.seek(t);
      preview.player.play();
      const auto start = Clock::now();
      preview.player.pause();
      took.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      preview.showAt(preview.player.currentTime());
    }
  reportSpread(state, took);
}

// An hour of captions: a two-row line every 3 s with its words, as the recogniser leaves them.
RecordingCaptions anHourOfCaptions() {
  RecordingCaptions captions;
  captions.language = QStringLiteral("en-US");
  const QStringList words = speechtest::phrase.split(QLatin1Char(' '));
  for (int line = 0; line < 1200; ++line) {
    const int first = int(captions.words.size());
    for (int i = 0; i < words.size(); ++i) {
      const double start = line * 3.0 + i * 0.28;
      captions.words.push_back({words[i], start, start + 0.25, 0.9});
    }
    captions.lines.push_back({line * 3.0, line * 3.0 + 2.9,
                              {words.mid(0, 5).join(QLatin1Char(' ')), words.mid(5).join(QLatin1Char(' '))},
                              CaptionWordRange{first, int(captions.words.size())}});
  }
  return captions;
}

// One fix to a line of an hour's captions, as the pane reports it: the time on the interface thread (the iteration
// time) and until the history holds it (written_ms).
void BM_StoreAnHourOfCaptions(benchmark::State& state) {
  // Filing moves the file into the history: a copy of the fixture goes.
  const std::filesystem::path copy = std::filesystem::path(qgetenv("HOME").toStdString()) / "take.m4a";
  std::filesystem::copy_file(twentyMinuteSound(), copy, std::filesystem::copy_options::overwrite_existing);
  auto filed = CaptureStore::shared().addRecording({.fileURL = copy, .duration = 1200, .hasMicrophone = true},
                                                   QStringLiteral("Bench"), std::nullopt);
  if (!filed) return state.SkipWithError("the recording could not be filed");
  testing::FakeExportHost host;
  host.entry = filed->id;
  host.loaded = 3600;
  host.recordingCaptions = anHourOfCaptions();
  VideoEditorCaptions::Hooks hooks;
  hooks.adopt = [&](const std::optional<RecordingCaptions>& captions) { host.recordingCaptions = captions; };
  VideoEditorCaptions captions(host, nullptr, std::move(hooks));
  int notices = 0;
  const auto observation = NotificationCenter::defaultCenter().addObserver(
      RecordingCaptions::changedNotification, [&](const Notification&) { ++notices; });
  std::vector<double> written;
  int fix = 0;
  for (auto _ : state) {
    auto changed = *host.recordingCaptions;
    ++fix;
    changed.setText(QStringLiteral("fix number %1").arg(fix), fix % 1200);
    const int before = notices;
    const auto start = Clock::now();
    captions.store(changed);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    while (notices == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    written.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::ranges::sort(written);
  state.counters["written_ms"] = written[written.size() / 2] * 1000;
}

// 30 minutes of espeak-ng speech on a recording's microphone track; made once.
std::filesystem::path thirtyMinutesOfSpeech() {
  const std::filesystem::path folder = std::filesystem::path(PICTAVO_BENCH_FIXTURES);
  const std::filesystem::path movie = folder / "editor-1800s-speech.mkv";
  if (std::filesystem::exists(movie)) return movie;
  std::filesystem::create_directories(folder);
  const std::filesystem::path partial = folder / "editor-1800s-speech.partial.mkv";
  QStringList text;
  for (int i = 0; i < 440; ++i) text << speechtest::phrase;
  if (!speechtest::makeSpeechMovie(QString::fromStdString(partial.string()),
                                   {.text = text.join(QStringLiteral(". ")), .offset = 0.5, .seconds = 1800}))
    return {};
  std::filesystem::rename(partial, movie);
  return movie;
}

// Captions of 30 minutes made as the editor makes them: the time to the result and the process's peak memory. The
// sound is read a quarter second at a time; the peak is the recogniser's search of the one long utterance.
void BM_MakeCaptionsOfThirtyMinutes(benchmark::State& state) {
  const std::filesystem::path movie = thirtyMinutesOfSpeech();
  if (movie.empty()) return state.SkipWithError("no speech could be made");
  std::size_t lines = 0;
  long before = 0;
  for (auto _ : state) {
    bench::resetResidentPeak();
    before = bench::residentPeakKilobytes();
    std::optional<VideoCaptionMaker::Result> made;
    auto cancel = VideoCaptionMaker::shared().transcribe(movie, QStringLiteral("en-US"), 1800, [](double) {},
                                                         [&](VideoCaptionMaker::Result result) { made = std::move(result); });
    while (!made) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!*made) return state.SkipWithError(made->error().message().toStdString().c_str());
    lines = (*made)->lines.size();
  }
  state.counters["lines"] = double(lines);
  state.counters["resident_before_MB"] = double(before) / 1024;
  state.counters["peak_resident_MB"] = double(bench::residentPeakKilobytes()) / 1024;
}

BENCHMARK(BM_StoreAnHourOfCaptions)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeCaptionsOfThirtyMinutes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayToFirstSound)->ArgName("percent")->Arg(1)->Arg(90)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PauseDuringASeekDecode)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomSeeks)->ArgName("backdrop")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteppedSeeks)->ArgNames({"backdrop", "second"})->ArgsProduct({{0, 1}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RulerDrag)->ArgName("backdrop")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayToFirstMovingFrame)->ArgName("backdrop")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToFirstFrame)->ArgName("backdrop")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpegDecodesOneFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreenInPrivateHome<QApplication>(argc, argv); }
