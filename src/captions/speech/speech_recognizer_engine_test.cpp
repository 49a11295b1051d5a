#include "captions/speech/speech_recognizer_engine.h"

#include "captions/speech/microphone_audio.h"
#include "captions/speech/speech_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace CaptionTranscriber;

// The real recogniser on synthetic speech: checked loosely, never word for word.
TEST(SpeechRecognizer, HearsMostWordsInOrderWithinTheSpokenSpan) {
  QTemporaryDir folder;
  const QString movie = folder.filePath("speech.mkv");
  ASSERT_TRUE(speechtest::makeSpeechMovie(movie, {.offset = 1.5}));
  std::atomic<bool> cancelled = false;
  const auto captions = transcribe({.recording = movie.toStdString(), .locale = QStringLiteral("en-US")}, cancelled);
  ASSERT_TRUE(captions) << captions.error().message().toStdString();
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

TEST(SpeechRecognizer, SilenceGivesNoWords) {
  QTemporaryDir folder;
  const QString movie = folder.filePath("silence.mkv");
  ASSERT_TRUE(speechtest::makeSpeechMovie(movie, {.text = {}, .offset = 0}));
  std::atomic<bool> cancelled = false;
  const auto captions = transcribe({.recording = movie.toStdString(), .locale = QStringLiteral("en-US")}, cancelled);
  ASSERT_TRUE(captions) << captions.error().message().toStdString();
  EXPECT_TRUE(captions->words.empty());
  EXPECT_TRUE(captions->lines.empty());
}

TEST(SpeechRecognizer, ACancelBeforeTheDecodingStartsIsNotLost) {
  QTemporaryDir folder;
  const std::filesystem::path audio = folder.filePath("speech.caf").toStdString();
  const QString movie = folder.filePath("speech.mkv");
  ASSERT_TRUE(speechtest::makeSpeechMovie(movie, {}));
  std::atomic<bool> cancelled = false;
  ASSERT_TRUE(microphoneAudio(movie.toStdString(), audio, cancelled));
  cancelled = true;
  EXPECT_EQ(recognizerWords(audio, QStringLiteral("en-US"), cancelled).error(), cancellation());
}

TEST(SpeechRecognizer, RefusesLanguagesWithoutAModel) {
  std::atomic<bool> cancelled = false;
  EXPECT_EQ(recognizerWords("/nonexistent.caf", QStringLiteral("fr-FR"), cancelled).error(),
            CaptionError::unsupportedLanguage("fr_FR"));
}

}  // namespace
}  // namespace pictavo
