#include "captions/caption_transcriber.h"

#include "platform/paths/app_paths.h"
#include "platform/testing/read_only_folder.h"
#include "speech/speech_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace pictavo {
namespace {

using namespace CaptionTranscriber;

class Transcriber : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(speechtest::makeSpeechMovie(movieText(), {.text = {}, .offset = 0.5})); }
  QString movieText() const { return QString::fromStdString(movie.string()); }

  // An engine that remembers what it was given and answers `answer`.
  EngineRun fake(std::expected<Words, CaptionError> answer) {
    return [this, answer](const std::filesystem::path& audio, const QString& locale, double duration,
                          const Progress& progress, const std::atomic<bool>&) {
      seenAudio = audio;
      audioExisted = std::filesystem::exists(audio);
      seenLocale = locale;
      seenDuration = duration;
      if (progress) progress(0.5);
      return answer;
    };
  }
  Request request() {
    return {movie, QStringLiteral("en-US"), std::nullopt, Engine::speechRecognizer, true,
            [this](double p) { progress.push_back(p); }};
  }

  QTemporaryDir folder;
  std::filesystem::path movie = folder.filePath("recording.mkv").toStdString();
  std::atomic<bool> cancelled = false;
  std::filesystem::path seenAudio;
  bool audioExisted = false;
  QString seenLocale;
  double seenDuration = -1;
  std::vector<double> progress;
};

// The audio is taken out under the caches folder: a disk there that can't be written to is said in our words,
// without the private folder's name.
TEST_F(Transcriber, ACachesDiskThatCannotBeWrittenIsSaidInOurWords) {
  const auto readOnly = testing::readOnlyFolder();
  if (!readOnly) return;
  const QByteArray before = qgetenv("XDG_CACHE_HOME");
  const bool had = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(readOnly->string()));
  const Words heard{{{"hello", 1.0, 1.4, std::nullopt}}, QStringLiteral("en-US")};
  const auto captions = transcribe(request(), cancelled, Engines{fake(heard), fake(heard)});
  had ? qputenv("XDG_CACHE_HOME", before) : qunsetenv("XDG_CACHE_HOME");
  ASSERT_FALSE(captions);
  EXPECT_EQ(captions.error().message(), "The disk can't be written to. Choose another place, then try again.");
}

TEST_F(Transcriber, BuildsCaptionsAndRemovesItsAudio) {
  const Words heard{{{"hello", 1.0, 1.4, std::nullopt}, {"world.", 1.5, 2.0, std::nullopt}}, QStringLiteral("en-US")};
  const Engines engines{fake(std::unexpected(CaptionError{CaptionError::Kind::unavailable, {}})), fake(heard)};
  const auto captions = transcribe(request(), cancelled, engines);
  ASSERT_TRUE(captions) << captions.error().message().toStdString();
  EXPECT_TRUE(audioExisted);
  EXPECT_FALSE(std::filesystem::exists(seenAudio));
  EXPECT_FALSE(std::filesystem::exists(seenAudio.parent_path()));
  EXPECT_TRUE(seenAudio.filename().string().starts_with(temporaryPrefix));
  EXPECT_EQ(seenAudio.extension(), ".caf");
  EXPECT_EQ(progress, (std::vector<double>{0.05, 0.5, 1.0}));
  EXPECT_NEAR(seenDuration, 6, 0.2);
  EXPECT_EQ(captions->language, "en-US");
  EXPECT_EQ(captions->engine, "speechRecognizer");
  EXPECT_EQ(captions->words.size(), 2u);
  ASSERT_EQ(captions->lines.size(), 1u);
  EXPECT_EQ(captions->lines[0].rows, QStringList{"hello world."});
  EXPECT_EQ(captions->createdAt->time().msec(), 0);
  EXPECT_LE(captions->lines[0].end, seenDuration);  // the measured duration bounds the last line

  Request withDuration = request();
  withDuration.duration = 1.8;
  EXPECT_DOUBLE_EQ(transcribe(withDuration, cancelled, engines)->lines[0].end, 1.8);
}

TEST_F(Transcriber, EveryFailureLeavesNoAudioBehind) {
  const CaptionError refused = CaptionError::failed("engine says no");
  const Engines engines{fake(std::unexpected(refused)), fake(std::unexpected(refused))};
  EXPECT_EQ(transcribe(request(), cancelled, engines).error(), refused);
  EXPECT_TRUE(audioExisted);
  EXPECT_FALSE(std::filesystem::exists(seenAudio.parent_path()));

  // An engine passed in is used even where another would serve the language.
  Request analyzer = request();
  analyzer.engine = Engine::speechTranscriber;
  seenAudio.clear();
  EXPECT_EQ(transcribe(analyzer, cancelled, Engines{fake(std::unexpected(refused)), {}}).error(), refused);
  EXPECT_FALSE(seenAudio.empty());
  EXPECT_FALSE(std::filesystem::exists(seenAudio.parent_path()));
  EXPECT_EQ(transcribe(analyzer, cancelled).error().kind, CaptionError::Kind::unavailable);

  Request noRecording = request();
  noRecording.recording = folder.filePath("gone.mkv").toStdString();
  EXPECT_EQ(transcribe(noRecording, cancelled, engines).error().kind, CaptionError::Kind::noRecording);

  cancelled = true;
  EXPECT_EQ(transcribe(request(), cancelled, engines).error(), cancellation());
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(AppPaths::caches(), error))
    EXPECT_FALSE(entry.path().filename().string().starts_with(temporaryPrefix)) << entry.path();
}

TEST_F(Transcriber, UnservedLanguageFailsBeforeAnyFile) {
  Request german = request();
  german.locale = QStringLiteral("de-DE");
  german.engine.reset();
  const auto result = transcribe(german, cancelled, Engines{fake({}), fake({})});
  EXPECT_EQ(result.error(), CaptionError::unsupportedLanguage("de_DE"));
  EXPECT_TRUE(seenAudio.empty());
  EXPECT_FALSE(std::filesystem::exists(AppPaths::caches()) && !std::filesystem::is_empty(AppPaths::caches()));
}

TEST(CaptionTranscriberLanguages, InstalledModelAndBestMatch) {
  EXPECT_EQ(languages(), QStringList{"en-US"});
  EXPECT_EQ(engine("en-US"), Engine::speechRecognizer);
  EXPECT_EQ(engine("en_US"), Engine::speechRecognizer);
  EXPECT_EQ(engine("fr-FR"), std::nullopt);
  EXPECT_EQ(availability(QStringLiteral("en-US")), Availability::ready);
  EXPECT_EQ(availability(QStringLiteral("fr-FR")), Availability::unsupportedLanguage);
  EXPECT_TRUE(ensurePermission(false));

  EXPECT_EQ(bestLanguage("en-GB", {"en-US", "en-GB", "de-DE"}), "en-GB");
  EXPECT_EQ(bestLanguage("en-GB", {"en-US", "de-DE"}), "en-US");
  EXPECT_EQ(bestLanguage("en-AU", {"en-GB", "en-US"}), "en-US");  // the language's default region scores
  EXPECT_EQ(bestLanguage("de-AT", {"en-US"}), std::nullopt);
  EXPECT_EQ(bestLanguage("en", {}), std::nullopt);
  EXPECT_EQ(bestLanguage("", {"en-US"}), std::nullopt);
  EXPECT_EQ(bestLanguage("zh-TW", {"zh-CN", "zh-HK"}), "zh-HK");  // the script weighs most
  EXPECT_EQ(bestLanguage("fr", {"fr-CA", "fr-CH"}), "fr-CA");    // equal scores: the first
}

TEST(CaptionTranscriberErrors, SpeechErrorsBecomeTheCaptionErrorsUsersSee) {
  const std::pair<SpeechError, CaptionError> rows[] = {
      {SpeechError::unsupportedLanguage("fr-FR"), CaptionError::unsupportedLanguage("fr_FR")},
      {SpeechError::failed("Disk full"), CaptionError::failed("Disk full")},
      {{SpeechError::Kind::noRecording, {}}, {CaptionError::Kind::noRecording, {}}},
      {{SpeechError::Kind::noMicrophone, {}}, {CaptionError::Kind::noMicrophone, {}}},
      {{SpeechError::Kind::unavailable, {}}, {CaptionError::Kind::unavailable, {}}},
      {{SpeechError::Kind::cancelled, {}}, cancellation()},
  };
  for (const auto& [speech, shown] : rows) EXPECT_EQ(captionError(speech), shown) << shown.message().toStdString();
}

// The real recogniser on synthetic speech: checked loosely, never word for word.
TEST(LiveTranscriber, HearsMostWordsInOrderWithinTheSpokenSpan) {
  QTemporaryDir folder;
  const QString movie = folder.filePath("speech.mkv");
  ASSERT_TRUE(speechtest::makeSpeechMovie(movie, {.offset = 1.5}));
  std::atomic<bool> cancelled = false;
  std::vector<double> progress;
  const auto captions = transcribe({.recording = movie.toStdString(), .locale = QStringLiteral("en-US"),
                                    .progress = [&](double fraction) { progress.push_back(fraction); }},
                                   cancelled);
  ASSERT_TRUE(captions) << captions.error().message().toStdString();
  // The share of the sound heard, after the 5 % of its extraction.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front(), 0.05);
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_TRUE(std::ranges::is_sorted(progress));
  EXPECT_GT(std::ranges::count_if(progress, [](double f) { return f > 0.1 && f < 0.9; }), 2);
  QStringList heard;
  for (const CaptionWord& word : captions->words) {
    heard << word.text;
    EXPECT_GE(word.start, 1.3) << word.text.toStdString();  // nothing before the voice starts
    EXPECT_LE(word.end, 6.0);
    ASSERT_TRUE(word.confidence);
  }
  EXPECT_GE(speechtest::heardShare(speechtest::phrase.split(u' '), heard), 0.6) << heard.join(u' ').toStdString();
  EXPECT_EQ(captions->language, "en-US");
  EXPECT_FALSE(captions->lines.empty());
}

TEST(LiveTranscriber, SilenceGivesNoWords) {
  QTemporaryDir folder;
  const QString movie = folder.filePath("silence.mkv");
  ASSERT_TRUE(speechtest::makeSpeechMovie(movie, {.text = {}, .offset = 0}));
  std::atomic<bool> cancelled = false;
  const auto captions = transcribe({.recording = movie.toStdString(), .locale = QStringLiteral("en-US")}, cancelled);
  ASSERT_TRUE(captions) << captions.error().message().toStdString();
  EXPECT_TRUE(captions->words.empty());
  EXPECT_TRUE(captions->lines.empty());
}

TEST(CaptionTranscriberLeftovers, SweepRemovesAudioOfEndedProcesses) {
  const auto stale = AppPaths::makeTemporaryFolder("Pictavo-captions-OLD", AppPaths::TemporarySize::large);
  const auto other = AppPaths::makeTemporaryFolder("Orbeni-WebP-KEEP", AppPaths::TemporarySize::large);
  ASSERT_TRUE(stale && other);
  sweepLeftovers();
  EXPECT_FALSE(std::filesystem::exists(stale->parent_path()));
  EXPECT_TRUE(std::filesystem::exists(*other));
}

}  // namespace
}  // namespace pictavo
