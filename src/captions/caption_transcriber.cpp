#include "captions/caption_transcriber.h"

#include "captions/caption_text.h"
#include "foundation/errors/platform_error.h"
#include "foundation/l10n/l10n.h"
#include "platform/paths/app_paths.h"
#include "speech/microphone_audio.h"
#include "speech/speech_analyzer_engine.h"
#include "speech/speech_decoder.h"
#include "speech/speech_recognizer_engine.h"

#include <QLocale>
#include <QUuid>

#include <unicode/locid.h>

#include <array>

namespace pictavo::CaptionTranscriber {

namespace {

struct Subtags {
  std::string language, script, region;
};

// A locale's own subtags and those of its likely maximal form.
std::pair<Subtags, Subtags> subtags(const QString& identifier) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(QString(identifier).replace(u'_', u'-').toStdString(), status);
  if (U_FAILURE(status)) return {};
  const Subtags own{locale.getLanguage(), locale.getScript(), locale.getCountry()};
  status = U_ZERO_ERROR;
  locale.addLikelySubtags(status);
  return {own, {locale.getLanguage(), locale.getScript(), locale.getCountry()}};
}

// The C locale keeps US English conventions.
QString currentLocale() {
  const QString name = QLocale::system().name();
  return name == u"C" || name.isEmpty() ? QStringLiteral("en_US") : name;
}

// The folder of one transcription's audio, private to the user; removed with everything in it.
struct AudioFolder {
  std::filesystem::path folder;
  ~AudioFolder() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder.parent_path(), ignored);
  }
};

}  // namespace

Engines Engines::live() {
  return {[](const std::filesystem::path& audio, const QString& locale, double duration, const Progress& progress,
             const std::atomic<bool>&) -> std::expected<Words, CaptionError> {
            auto heard = Speech::analyzerWords(audio, locale, duration, progress);
            if (!heard) return std::unexpected(captionError(heard.error()));
            return *heard;
          },
          [](const std::filesystem::path& audio, const QString& locale, double, const Progress& progress,
             const std::atomic<bool>& cancelled) -> std::expected<Words, CaptionError> {
            // After the 5 % the extracted sound stands for, the share of it that was heard.
            const auto heardShare = [&progress](double share) {
              if (progress) progress(extractedShare + (1 - extractedShare) * share);
            };
            auto heard = Speech::recognizerWords(audio, locale, cancelled, heardShare);
            if (!heard) return std::unexpected(captionError(heard.error()));
            return Words{CaptionText::splitWords(heard->words), heard->language};
          }};
}

QString plainIdentifier(const QString& locale) { return QString(locale).replace(u'-', u'_'); }

CaptionError cancellation() {
  return CaptionError::failed(L10n::localized(QStringLiteral("Making captions was cancelled.")));
}

CaptionError captionError(const SpeechError& error) {
  switch (error.kind) {
    case SpeechError::Kind::unsupportedLanguage: return CaptionError::unsupportedLanguage(plainIdentifier(error.text));
    case SpeechError::Kind::failed: return CaptionError::failed(error.text);
    case SpeechError::Kind::noRecording: return {CaptionError::Kind::noRecording, {}};
    case SpeechError::Kind::noMicrophone: return {CaptionError::Kind::noMicrophone, {}};
    case SpeechError::Kind::unavailable: return {CaptionError::Kind::unavailable, {}};
    case SpeechError::Kind::cancelled: return cancellation();
  }
  return CaptionError::failed(error.text);
}

QStringList languages() {
  return Speech::recognizerServes(SpeechDecoder::language) ? QStringList{SpeechDecoder::language} : QStringList{};
}

std::optional<QString> bestLanguage(const QString& preferred, const QStringList& offered) {
  const auto [own, wanted] = subtags(preferred);
  if (own.language.empty() || wanted.language.empty()) return std::nullopt;
  const std::string region = !own.region.empty() ? own.region : wanted.region;
  const std::string defaultRegion = subtags(QString::fromStdString(wanted.language)).second.region;
  std::optional<QString> best;
  int bestScore = -1;
  for (const QString& candidate : offered) {
    const auto [candidateOwn, candidateMax] = subtags(candidate);
    if (candidateMax.language != wanted.language) continue;
    const int score = (candidateMax.script == wanted.script ? 4 : 0) + (candidateOwn.region == region ? 2 : 0) +
                      (candidateOwn.region == defaultRegion ? 1 : 0);
    if (score > bestScore) bestScore = score, best = candidate;
  }
  return best;
}

std::optional<Engine> engine(const QString& locale) {
  if (Speech::recognizerServes(locale)) return Engine::speechRecognizer;
  return std::nullopt;
}

Availability availability(const std::optional<QString>& locale) {
  if (engine(locale.value_or(currentLocale()))) return Availability::ready;  // no permission to ask for
  return languages().isEmpty() ? Availability::unavailable : Availability::unsupportedLanguage;
}

std::expected<void, CaptionError> ensurePermission(bool) { return {}; }

std::expected<RecordingCaptions, CaptionError> transcribe(const Request& request, const std::atomic<bool>& cancelled,
                                                          const Engines& engines) {
  const QString locale = request.locale.value_or(currentLocale());
  const auto chosen = request.engine ? request.engine : engine(locale);
  if (!chosen) return std::unexpected(CaptionError::unsupportedLanguage(plainIdentifier(locale)));
  if (*chosen == Engine::speechRecognizer)
    if (auto allowed = ensurePermission(request.asks); !allowed) return std::unexpected(allowed.error());

  const std::string name =
      std::string(temporaryPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  auto folder = AppPaths::makeTemporaryFolder(name, AppPaths::TemporarySize::large);
  // A private temporary folder: its name means nothing to the user.
  if (!folder) return std::unexpected(CaptionError::failed(PlatformError::posix(folder.error().code).message()));
  const AudioFolder cleanup{*folder};
  const std::filesystem::path audio = *folder / (name + ".caf");

  const auto measured = Speech::microphoneAudio(request.recording, audio, cancelled);
  if (!measured) return std::unexpected(captionError(measured.error()));
  if (request.progress) request.progress(extractedShare);
  const EngineRun& run = *chosen == Engine::speechRecognizer ? engines.recognizer : engines.analyzer;
  const auto heard = run(audio, locale, *measured, request.progress, cancelled);
  if (!heard) return std::unexpected(heard.error());
  if (cancelled) return std::unexpected(cancellation());
  if (request.progress) request.progress(1.0);
  const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
  return RecordingCaptions(heard->language, heard->words, CaptionGrouping{}, request.duration.value_or(*measured),
                           rawValue(*chosen), now);
}

void sweepLeftovers() {
  std::error_code error;
  const std::filesystem::path caches = AppPaths::caches();
  std::vector<std::filesystem::path> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(caches, error)) {
    if (!entry.is_directory(error) || !entry.path().filename().string().starts_with("tmp-")) continue;
    for (const auto& inner : std::filesystem::directory_iterator(entry.path(), error))
      if (inner.path().filename().string().starts_with(temporaryPrefix)) leftovers.push_back(entry.path());
  }
  for (const auto& folder : leftovers) std::filesystem::remove_all(folder, error);
}

}  // namespace pictavo::CaptionTranscriber
