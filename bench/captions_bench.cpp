// Captions: a minute of espeak-ng speech on a recording's microphone transcribed on this computer (track
// extraction included), beside `pocketsphinx_continuous -infile` on the same sound; and the caption picture of
// 1000 frames of a captioned minute at 1080p and 2160p, as an export asks for it.
#include "captions/caption_renderer.h"
#include "captions/caption_transcriber.h"
#include "speech/speech_test_support.h"
#include "offscreen_main.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pictavo;

constexpr double minute = 60;

// The phrase over and over, a minute of it, on the microphone track of a movie; and the same sound as a 16 kHz
// WAV for the command line.
struct SpokenMinute {
  QTemporaryDir folder;
  QString movie = folder.filePath(QStringLiteral("minute.mkv"));
  QString wav = folder.filePath(QStringLiteral("minute16.wav"));
  bool ready = false;

  SpokenMinute() {
    QStringList text;
    for (int i = 0; i < 14; ++i) text << speechtest::phrase;
    ready = speechtest::makeSpeechMovie(movie, {.text = text.join(QStringLiteral(". ")), .offset = 0.5, .seconds = minute}) &&
            exporttest::ffmpeg({"-i", movie, "-map", "0:a", "-ar", "16000", "-ac", "1", wav}).exitCode == 0;
  }
};

SpokenMinute& spokenMinute() {
  static SpokenMinute made;
  return made;
}

void BM_TranscribeAMinute(benchmark::State& state) {
  if (!spokenMinute().ready) return state.SkipWithError("no speech could be made");
  std::size_t words = 0;
  for (auto _ : state) {
    std::atomic<bool> cancelled = false;
    const auto captions = CaptionTranscriber::transcribe(
        {.recording = spokenMinute().movie.toStdString(), .locale = QStringLiteral("en-US")}, cancelled);
    if (!captions) return state.SkipWithError(captions.error().message().toStdString().c_str());
    words = captions->words.size();
  }
  state.counters["words"] = double(words);
  state.counters["realtime"] = benchmark::Counter(minute, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TranscribeAMinute)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The reference: the recogniser's own command line on the same minute (its model loading included).
void BM_CommandLineRecogniserOnTheSameMinute(benchmark::State& state) {
  if (!spokenMinute().ready) return state.SkipWithError("no speech could be made");
  for (auto _ : state) {
    const auto run = exporttest::runTool(QStringLiteral("pocketsphinx_continuous"),
                                         {"-infile", spokenMinute().wav, "-logfn", "/dev/null"});
    if (run.exitCode != 0) return state.SkipWithError("pocketsphinx_continuous failed");
    state.counters["words"] = double(run.out.split(u' ', Qt::SkipEmptyParts).size());
  }
  state.counters["realtime"] = benchmark::Counter(minute, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CommandLineRecogniserOnTheSameMinute)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A minute of two-row lines, three seconds each with a short gap, every word timed so the highlighting works.
RecordingCaptions captionedMinute() {
  RecordingCaptions captions;
  const QStringList words = speechtest::phrase.split(u' ');
  for (double start = 0; start < minute; start += 3) {
    const int first = int(captions.words.size());
    for (int i = 0; i < words.size(); ++i)
      captions.words.push_back({words[i], start + i * 0.28, start + i * 0.28 + 0.25, std::nullopt});
    captions.lines.push_back({start, start + 2.9, {"hello world this is a test", "of speech recognition today"},
                              CaptionWordRange{first, int(captions.words.size())}});
  }
  return captions;
}

void BM_CaptionImagesOfAThousandFrames(benchmark::State& state) {
  const CaptionRenderer renderer(captionedMinute());
  const QSizeF canvas = state.range(0) == 1080 ? QSizeF(1920, 1080) : QSizeF(3840, 2160);
  const CaptionStyle style;
  for (auto _ : state) {
    for (int frame = 0; frame < 1000; ++frame)
      benchmark::DoNotOptimize(renderer.image(frame * minute / 1000, canvas, style));
  }
  state.counters["frames/s"] = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CaptionImagesOfAThousandFrames)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

void BM_CaptionLayoutsOfAThousandFrames(benchmark::State& state) {
  const CaptionRenderer renderer(captionedMinute());
  const QRectF canvas = state.range(0) == 1080 ? QRectF(0, 0, 1920, 1080) : QRectF(0, 0, 3840, 2160);
  const CaptionStyle style;
  for (auto _ : state) {
    for (int frame = 0; frame < 1000; ++frame)
      benchmark::DoNotOptimize(renderer.layout(frame * minute / 1000, canvas, style));
  }
}
BENCHMARK(BM_CaptionLayoutsOfAThousandFrames)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QGuiApplication>(argc, argv); }
