#pragma once

#include "captions/recording_captions.h"
#include "foundation/raw_value.h"
#include "speech/speech_words.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

namespace pictavo {

// Speech to text of a recording's microphone on this computer: nothing leaves it. Blocking calls, for a worker
// thread; `cancelled` is checked as the work goes.
namespace CaptionTranscriber {

enum class Engine { speechTranscriber, speechRecognizer };
enum class Availability { ready, needsModel, needsPermission, denied, unsupportedLanguage, unavailable };

using Progress = std::function<void(double)>;
// The progress reported once the recording's sound is extracted.
inline constexpr double extractedShare = 0.05;

// The words an engine heard, in seconds of the recording, and the BCP-47 identifier of the language it used.
using Words = HeardWords;
using EngineRun = std::function<std::expected<Words, CaptionError>(
    const std::filesystem::path& audio, const QString& locale, double duration, const Progress& progress,
    const std::atomic<bool>& cancelled)>;
struct Engines {
  EngineRun analyzer;
  EngineRun recognizer;
  static Engines live();
};

// BCP-47 identifiers (en-US) of the languages that can be transcribed.
QStringList languages();
// The offered language that fits the preferred one best, by language, script and region.
std::optional<QString> bestLanguage(const QString& preferred, const QStringList& offered);
std::optional<Engine> engine(const QString& locale);
// For the current locale when none is given.
Availability availability(const std::optional<QString>& locale = std::nullopt);
// The on-device recogniser needs no permission here.
std::expected<void, CaptionError> ensurePermission(bool asks);

struct Request {
  std::filesystem::path recording{};
  std::optional<QString> locale{};     // the current locale when none
  std::optional<double> duration{};    // the measured one when none
  std::optional<Engine> engine{};      // the one engine() picks when none
  bool asks = true;
  Progress progress{};                 // 0.05 once the audio is out, the share heard after it, 1.0 at the end
};
// The temporary audio file is removed on every path.
std::expected<RecordingCaptions, CaptionError> transcribe(const Request& request, const std::atomic<bool>& cancelled,
                                                          const Engines& engines = Engines::live());

// The error of a transcription stopped by its caller.
CaptionError cancellation();
// What the user is told of a speech engine's error.
CaptionError captionError(const SpeechError& error);
// en_US for en-US: the identifier errors name.
QString plainIdentifier(const QString& locale);
// Where transcriptions keep their audio: a private folder per transcription under the caches.
inline constexpr std::string_view temporaryPrefix = "Pictavo-captions-";
// Removes audio files left behind by a process that ended in the middle of a transcription.
void sweepLeftovers();

}  // namespace CaptionTranscriber

template <>
struct RawValues<CaptionTranscriber::Engine> {
  static constexpr auto entries = rawValueTable<CaptionTranscriber::Engine, std::string_view>(
      {{CaptionTranscriber::Engine::speechTranscriber, "speechTranscriber"},
       {CaptionTranscriber::Engine::speechRecognizer, "speechRecognizer"}});
};

}  // namespace pictavo
