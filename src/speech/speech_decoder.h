#pragma once

#include "speech/speech_words.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace pictavo {

// The on-device recogniser: PocketSphinx with Debian's US English model, fed 16 kHz mono 16-bit samples.
// One decoder serves one thread at a time.
class SpeechDecoder {
 public:
  static constexpr int sampleRate = 16000;
  // The language the installed model recognises.
  static inline const QString language = QStringLiteral("en-US");

  static std::filesystem::path modelFolder();
  static bool isInstalled();

  // Kept silence leaves the sample clock alone, so word times are file times; removed silence lets the decoder
  // tell where speech starts and stops.
  enum class Silence { kept, removed };
  // None when the model cannot be loaded.
  static std::unique_ptr<SpeechDecoder> make(Silence silence);
  ~SpeechDecoder();
  SpeechDecoder(const SpeechDecoder&) = delete;
  SpeechDecoder& operator=(const SpeechDecoder&) = delete;

  bool startUtterance();
  bool process(std::span<const std::int16_t> samples);
  bool endUtterance();
  // Whether the voice detection hears speech now (only with silence removed).
  bool inSpeech() const;
  // The best text so far of the running or last utterance.
  QString hypothesis() const;
  // The timed words of the last utterance, fillers and silences left out; seconds from its start.
  std::vector<SpeechWord> words() const;

 private:
  SpeechDecoder();
  struct State;
  std::unique_ptr<State> d_;
};

}  // namespace pictavo
