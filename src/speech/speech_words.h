#pragma once

// The vocabulary of whole-file recognition: the timed words an engine heard and the errors it ends with.

#include <QString>

#include <optional>
#include <vector>

namespace pictavo {

struct SpeechWord {
  QString text;  // with the punctuation that belongs to it
  double start = 0;
  double end = 0;
  std::optional<double> confidence{};  // 0 to 1; none when the engine gives none

  bool operator==(const SpeechWord&) const = default;
};

// The words an engine heard, in seconds of the audio, and the BCP-47 identifier of the language it used.
struct HeardWords {
  std::vector<SpeechWord> words;
  QString language;
};

// Why recognition gave no words. Only `failed` carries a sentence for the user; whoever shows the others words
// them for its own task.
struct SpeechError {
  enum class Kind {
    unsupportedLanguage,  // text: the locale asked for
    failed,               // text: the message, shown unchanged
    noRecording,
    noMicrophone,
    unavailable,
    cancelled,
  };

  Kind kind = Kind::failed;
  QString text;

  static SpeechError unsupportedLanguage(const QString& locale) { return {Kind::unsupportedLanguage, locale}; }
  static SpeechError failed(const QString& message) { return {Kind::failed, message}; }

  bool operator==(const SpeechError&) const = default;
};

}  // namespace pictavo
