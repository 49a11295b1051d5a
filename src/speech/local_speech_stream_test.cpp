#include "speech/local_speech_stream.h"

#include "speech/local_speech.h"
#include "speech/speech_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sndfile.h>

namespace pictavo {
namespace {

// Waits on the main loop until `done` holds; false after a generous limit.
bool waitFor(const std::function<bool()>& done, int milliseconds = 120000) {
  QDeadlineTimer deadline(milliseconds);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

std::vector<std::int16_t> speechSamples(const QString& text) {
  QTemporaryDir folder;
  const QString wav = folder.filePath("speech.wav"), raw = folder.filePath("speech16.wav");
  EXPECT_EQ(exporttest::runTool("espeak-ng", {"-v", "en-us+klatt", "-s", "150", "-w", wav, text}).exitCode, 0);
  EXPECT_EQ(exporttest::ffmpeg({"-i", wav, "-af", "apad=pad_dur=1.5", "-ar", "16000", "-ac", "1", raw}).exitCode, 0);
  SF_INFO format{};
  SNDFILE* file = sf_open(raw.toLocal8Bit().constData(), SFM_READ, &format);
  std::vector<std::int16_t> samples(file ? std::size_t(format.frames) : 0);
  if (file) sf_read_short(file, samples.data(), sf_count_t(samples.size())), sf_close(file);
  return samples;
}

struct Recorder {
  std::vector<SpeechStreamEvent> events;
  bool ended() const {
    return !events.empty() && (events.back().kind == SpeechStreamEvent::Kind::finished ||
                               events.back().kind == SpeechStreamEvent::Kind::failed);
  }
};

void feed(LocalSpeechStream& stream, const std::vector<std::int16_t>& samples) {
  for (std::size_t at = 0; at < samples.size(); at += 1600)
    stream.send(std::span(samples).subspan(at, std::min<std::size_t>(1600, samples.size() - at)));
}

TEST(LocalSpeechStream, HeardTextGrowsThenFinishes) {
  const auto samples = speechSamples(speechtest::phrase);
  ASSERT_FALSE(samples.empty());
  LocalSpeechStream stream(QStringLiteral("en-US"));
  Recorder recorder;
  stream.setOnEvent([&](const SpeechStreamEvent& e) { recorder.events.push_back(e); });
  stream.send(std::span(samples).first(1600));  // before start: lost
  stream.start({});
  stream.start({});
  feed(stream, samples);
  stream.finish();
  ASSERT_TRUE(waitFor([&] { return recorder.ended(); }));
  const SpeechStreamEvent& last = recorder.events.back();
  ASSERT_EQ(last.kind, SpeechStreamEvent::Kind::finished);
  EXPECT_GE(speechtest::heardShare(speechtest::phrase.split(u' '), last.text.split(u' ')), 0.6) << last.text.toStdString();
  for (std::size_t i = 0; i + 1 < recorder.events.size(); ++i)
    EXPECT_EQ(recorder.events[i].kind, SpeechStreamEvent::Kind::words);
  stream.cancel();  // after the end: nothing changes
  EXPECT_EQ(recorder.events.back(), last);
}

TEST(LocalSpeechStream, NothingAfterCancel) {
  const auto samples = speechSamples(speechtest::phrase);
  LocalSpeechStream stream(QStringLiteral("en-US"));
  Recorder recorder;
  stream.setOnEvent([&](const SpeechStreamEvent& e) { recorder.events.push_back(e); });
  stream.start({});
  feed(stream, samples);
  stream.finish();
  stream.cancel();
  stream.start({});
  // The recogniser stops at its next chunk; whatever it handed over already is dropped on arrival.
  LocalSpeechStream probe(QStringLiteral("en-US"));
  Recorder probeEvents;
  probe.setOnEvent([&](const SpeechStreamEvent& e) { probeEvents.events.push_back(e); });
  probe.start({});
  probe.finish();
  ASSERT_TRUE(waitFor([&] { return probeEvents.ended(); }));
  EXPECT_EQ(probeEvents.events.back(), SpeechStreamEvent::finished(""));
  EXPECT_TRUE(recorder.events.empty());
}

TEST(LocalSpeechStream, QuittingStopsEveryRecogniserAndWaitsForItsThread) {
  // Streams left open, as a window still listening at quit leaves them: nothing more comes from the feed.
  std::vector<std::unique_ptr<LocalSpeechStream>> open;
  for (int i = 0; i < 2; ++i) {
    open.push_back(std::make_unique<LocalSpeechStream>(QStringLiteral("en-US")));
    open.back()->start({});
    open.back()->send(std::vector<std::int16_t>(1600, 0));
  }
  EXPECT_TRUE(LocalSpeechStream::stopAll(std::chrono::seconds(60)));
  EXPECT_TRUE(LocalSpeechStream::stopAll(std::chrono::milliseconds(0))) << "none left running";
}

TEST(LocalSpeechStream, AStreamTooFarBehindEndsWithItsFailure) {
  LocalSpeechStream stream(QStringLiteral("en-US"));
  Recorder recorder;
  stream.setOnEvent([&](const SpeechStreamEvent& e) { recorder.events.push_back(e); });
  stream.start({});
  const std::vector<std::int16_t> second(speechSampleRate, 0);
  // Far faster than anyone speaks: the recogniser falls behind whatever the machine's load.
  for (int i = 0; i < 3600 && !recorder.ended(); ++i) {
    stream.send(second);
    if (i % 60 == 59) QCoreApplication::processEvents();
  }
  ASSERT_TRUE(waitFor([&] { return recorder.ended(); }));
  EXPECT_EQ(recorder.events.back(), SpeechStreamEvent::failed({SonioxFailure::Kind::refused, std::nullopt}));
  const std::size_t count = recorder.events.size();
  stream.send(second);
  stream.finish();
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder.events.size(), count);
}

TEST(LocalSpeech, LooksUpAtMostOnceAMinute) {
  QDateTime now = QDateTime::currentDateTimeUtc();
  int lookups = 0;
  std::optional<QString> answer = QStringLiteral("en-US");
  LocalSpeech speech([&](const QStringList& candidates) {
        ++lookups;
        EXPECT_FALSE(candidates.isEmpty());
        return answer;
      },
      [&] { return now; });
  EXPECT_FALSE(speech.isReady());
  EXPECT_FALSE(speech.makeStream());
  speech.prepare();
  speech.prepare();  // one lookup runs already
  ASSERT_TRUE(waitFor([&] { return !speech.looking(); }));
  EXPECT_EQ(lookups, 1);
  EXPECT_TRUE(speech.isReady());
  auto first = speech.makeStream(), second = speech.makeStream();
  EXPECT_TRUE(first && second && first != second);

  answer.reset();
  now = now.addSecs(60);
  speech.prepare();
  EXPECT_FALSE(speech.looking());
  now = now.addSecs(1);
  speech.prepare();
  ASSERT_TRUE(waitFor([&] { return !speech.looking(); }));
  EXPECT_EQ(lookups, 2);
  EXPECT_FALSE(speech.isReady());
}

TEST(LocalSpeech, TheInstalledModelServesEnglishCandidatesOnly) {
  EXPECT_EQ(LocalSpeech::installedLanguage({"de-DE", "en-US"}), "en-US");  // the first served one decides
  EXPECT_EQ(LocalSpeech::installedLanguage({"de-DE", "fr"}), std::nullopt);
  EXPECT_EQ(LocalSpeech::installedLanguage({}), std::nullopt);
}

}  // namespace
}  // namespace pictavo
