// Spoken labels on this computer: the time from the end of the audio (finish) to the finished text. Cold: the
// audio is handed over at once, so the recogniser still loads its model and decodes all of it. Warm: it has
// loaded and caught up with the audio first, as after a phrase spoken at talking speed. Beside them,
// `pocketsphinx_continuous -infile` on the same sound, its model loading included.
// The listening capsule on screen: interface-thread CPU per second of a transcribing capsule's moving light, and
// of a listening capsule whose level changes ten times a second.
#include "cpu_seconds.h"
#include "offscreen_main.h"
#include "foundation/theme/theme_color.h"
#include "speech/local_speech_stream.h"
#include "speech/speech_test_support.h"
#include "voice/spoken_label_session.h"
#include "voice/spoken_label_views.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace pictavo;

struct SpokenPhrase {
  QTemporaryDir folder;
  QString raw = folder.filePath(QStringLiteral("phrase.raw"));
  std::vector<std::int16_t> samples;
  SpokenPhrase() {
    if (speechtest::makeSpokenSound(raw, QStringLiteral("go forward ten meters"))) samples = speechtest::rawSamples(raw);
  }
};

SpokenPhrase& spokenPhrase() {
  static SpokenPhrase made;
  return made;
}

// Runs the main loop until `done` or a minute has passed.
bool runUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(60'000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  return done();
}

void endOfAudioToFinished(benchmark::State& state, bool warm) {
  const auto& samples = spokenPhrase().samples;
  if (samples.empty()) return state.SkipWithError("no speech could be made");
  QString text;
  for (auto _ : state) {
    LocalSpeechStream stream(QStringLiteral("en-US"));
    bool finished = false;
    int events = 0;
    stream.setOnEvent([&](const SpeechStreamEvent& event) {
      ++events;
      if (event.kind != SpeechStreamEvent::Kind::words) finished = true;
      text = event.text;
    });
    stream.start({});
    constexpr std::size_t tenth = speechSampleRate / 10;
    for (std::size_t at = 0; at < samples.size(); at += tenth)
      stream.send(std::span(samples).subspan(at, std::min(tenth, samples.size() - at)));
    if (warm) {
      // Caught up once the words have stopped changing for half a second.
      int seen = -1;
      QElapsedTimer quiet;
      runUntil([&] {
        if (events != seen) seen = events, quiet.restart();
        return seen > 0 && quiet.elapsed() >= 500;
      });
    }
    QElapsedTimer clock;
    clock.start();
    stream.finish();
    if (!runUntil([&] { return finished; })) return state.SkipWithError("the recogniser never finished");
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
  }
  state.SetLabel(text.toStdString());
}

void BM_EndOfAudioToFinishedCold(benchmark::State& state) { endOfAudioToFinished(state, false); }
BENCHMARK(BM_EndOfAudioToFinishedCold)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_EndOfAudioToFinishedWarm(benchmark::State& state) { endOfAudioToFinished(state, true); }
BENCHMARK(BM_EndOfAudioToFinishedWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_CommandLineRecogniserOnTheSameSound(benchmark::State& state) {
  if (spokenPhrase().samples.empty()) return state.SkipWithError("no speech could be made");
  QString text;
  for (auto _ : state) {
    const auto run = exporttest::runTool(QStringLiteral("pocketsphinx_continuous"),
                                         {QStringLiteral("-infile"), spokenPhrase().raw, QStringLiteral("-logfn"),
                                          QStringLiteral("/dev/null")});
    if (run.exitCode != 0) return state.SkipWithError("pocketsphinx_continuous failed");
    text = run.out.simplified();
  }
  state.SetLabel(text.toStdString());
}
BENCHMARK(BM_CommandLineRecogniserOnTheSameSound)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One capsule over a shown 800 × 500 canvas; each iteration is one second of the main loop, timed by the
// interface thread's CPU.
void capsuleCpuPerSecond(benchmark::State& state, bool transcribing) {
  SystemAppearance::setCurrent({});
  QWidget canvas;
  canvas.resize(800, 500);
  auto* overlay = new SpokenLabelOverlayView(&canvas);
  overlay->setGeometry(canvas.rect());
  canvas.show();
  SpokenLabelSession session(QUuid::createUuid(), {});
  SpokenLabelOverlayView::Content content;
  content.capsules = {{&session, QRectF(300, 240, 104, 30), false, 0.5}};
  overlay->apply(content);
  content.capsules[0].transcribing = transcribing;
  overlay->apply(content);
  int updates = 0;
  QTimer levels;
  levels.setInterval(100);
  QObject::connect(&levels, &QTimer::timeout, [&] { overlay->setLevel(updates++ % 2 ? 0.4 : 0.7, &session); });
  for (auto _ : state) {
    // The loop sleeps between frames, so the thread's CPU is what the capsule costs.
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    if (!transcribing) levels.start();
    const double cpu = bench::threadCpuSeconds();
    loop.exec();
    state.SetIterationTime(bench::threadCpuSeconds() - cpu);
    levels.stop();
  }
  state.counters["levels"] = updates;
  state.SetLabel("CPU seconds per second on screen");
}

void BM_TranscribingCapsuleGlow(benchmark::State& state) { capsuleCpuPerSecond(state, true); }
BENCHMARK(BM_TranscribingCapsuleGlow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_ListeningCapsuleTenLevelsASecond(benchmark::State& state) { capsuleCpuPerSecond(state, false); }
BENCHMARK(BM_ListeningCapsuleTenLevelsASecond)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
