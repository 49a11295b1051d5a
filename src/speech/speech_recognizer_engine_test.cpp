#include "speech/speech_recognizer_engine.h"

#include "speech/microphone_audio.h"
#include "speech/speech_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace Speech;

TEST(SpeechRecognizer, ACancelBeforeTheDecodingStartsIsNotLost) {
  QTemporaryDir folder;
  const std::filesystem::path audio = folder.filePath("speech.caf").toStdString();
  const QString movie = folder.filePath("speech.mkv");
  ASSERT_TRUE(speechtest::makeSpeechMovie(movie, {}));
  std::atomic<bool> cancelled = false;
  ASSERT_TRUE(microphoneAudio(movie.toStdString(), audio, cancelled));
  cancelled = true;
  EXPECT_EQ(recognizerWords(audio, QStringLiteral("en-US"), cancelled).error(),
            (SpeechError{SpeechError::Kind::cancelled, {}}));
}

TEST(SpeechRecognizer, RefusesLanguagesWithoutAModel) {
  std::atomic<bool> cancelled = false;
  EXPECT_EQ(recognizerWords("/nonexistent.caf", QStringLiteral("fr-FR"), cancelled).error(),
            SpeechError::unsupportedLanguage("fr-FR"));
}

}  // namespace
}  // namespace pictavo
