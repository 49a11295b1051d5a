#include "captions/speech/caption_transcriber.h"

#include "captions/speech/speech_analyzer_engine.h"
#include "captions/speech/speech_test_support.h"
#include "platform/paths/app_paths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST(CaptionTranscriberAnalyzer, WordsOfRunsAndProgress) {
  const std::vector<SpeechRun> runs{{"¿", {}, {}}, {"Qué", std::pair{1.0, 1.5}, 0.9}, {"?", {}, {}},
                                    {"tal", std::pair{2.0, 2.5}, {}}};
  const auto words = CaptionTranscriber::words(runs);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], (CaptionWord{u"¿Qué?"_qs, 1.0, 1.5, 0.9}));
  EXPECT_EQ(words[1], (CaptionWord{"tal", 2.0, 2.5, std::nullopt}));
  EXPECT_TRUE(CaptionTranscriber::words({{"untimed", {}, {}}}).empty());
  EXPECT_EQ(analyzerProgress(5, 0), std::nullopt);
  EXPECT_DOUBLE_EQ(*analyzerProgress(5, 10), 0.05 + 0.95 * 0.5);
  EXPECT_DOUBLE_EQ(*analyzerProgress(15, 10), 1.0);
  EXPECT_DOUBLE_EQ(*analyzerProgress(std::numeric_limits<double>::quiet_NaN(), 10), 0.05);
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
