// Spoken labels heard on this computer, checked against the recogniser's own command line on the same sound.
#include "speech/local_speech_stream.h"
#include "speech/speech_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Fed in tenths of a second, as the microphone hands them over, the stream ends with the words that
// `pocketsphinx_continuous -infile` prints for the same sound.
TEST(SpokenLabelSpeech, TheDeviceStreamHearsWhatTheCommandLineRecogniserHears) {
  QTemporaryDir folder;
  const QString raw = folder.filePath(QStringLiteral("phrase.raw"));
  ASSERT_TRUE(speechtest::makeSpokenSound(raw, QStringLiteral("go forward ten meters")));
  const auto reference = exporttest::runTool(QStringLiteral("pocketsphinx_continuous"),
                                             {QStringLiteral("-infile"), raw, QStringLiteral("-logfn"), QStringLiteral("/dev/null")});
  ASSERT_EQ(reference.exitCode, 0) << reference.err.toStdString();
  const QString expected = reference.out.simplified();
  ASSERT_FALSE(expected.isEmpty());

  const std::vector<std::int16_t> samples = speechtest::rawSamples(raw);
  LocalSpeechStream stream(QStringLiteral("en-US"));
  std::optional<SpeechStreamEvent> last;
  stream.setOnEvent([&](const SpeechStreamEvent& event) {
    if (event.kind != SpeechStreamEvent::Kind::words) last = event;
  });
  stream.start({});
  constexpr std::size_t tenth = speechSampleRate / 10;
  for (std::size_t at = 0; at < samples.size(); at += tenth)
    stream.send(std::span(samples).subspan(at, std::min(tenth, samples.size() - at)));
  stream.finish();
  QDeadlineTimer deadline(120'000);
  while (!last && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(last);
  ASSERT_EQ(last->kind, SpeechStreamEvent::Kind::finished);
  EXPECT_EQ(last->text.simplified(), expected);
}

}  // namespace
}  // namespace pictavo
