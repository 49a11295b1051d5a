#include "speech/speech_recognizer_engine.h"

#include "foundation/l10n/l10n.h"
#include "speech/speech_decoder.h"

#include <sndfile.h>

#include <unicode/locid.h>

#include <algorithm>
#include <vector>

namespace pictavo::Speech {

bool recognizerServes(const QString& locale) {
  if (!SpeechDecoder::isInstalled()) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale asked = icu::Locale::forLanguageTag(QString(locale).replace(u'_', u'-').toStdString(), status);
  if (U_FAILURE(status)) return false;
  const std::string_view language = asked.getLanguage(), region = asked.getCountry();
  return language == "en" && (region.empty() || region == "US");
}

std::expected<HeardWords, SpeechError> recognizerWords(const std::filesystem::path& audio, const QString& locale,
                                                       const std::atomic<bool>& cancelled,
                                                       const std::function<void(double)>& progress) {
  if (!recognizerServes(locale)) return std::unexpected(SpeechError::unsupportedLanguage(locale));
  // Silence stays in: removing it shifts every later word by what was removed.
  const auto decoder = SpeechDecoder::make(SpeechDecoder::Silence::kept);
  if (!decoder) return std::unexpected(SpeechError{SpeechError::Kind::unavailable, {}});
  SF_INFO format{};
  SNDFILE* file = sf_open(audio.c_str(), SFM_READ, &format);
  if (!file) return std::unexpected(SpeechError::failed(QString::fromUtf8(sf_strerror(nullptr))));
  const bool expected = format.channels == 1 && format.samplerate == SpeechDecoder::sampleRate;
  std::vector<std::int16_t> chunk(std::size_t(SpeechDecoder::sampleRate) / 4);
  bool decoded = expected && decoder->startUtterance();
  sf_count_t done = 0;
  int percent = 0;
  while (decoded) {
    if (cancelled) break;
    const sf_count_t read = sf_read_short(file, chunk.data(), sf_count_t(chunk.size()));
    if (read <= 0) break;
    decoded = decoder->process(std::span(chunk).first(std::size_t(read)));
    done += read;
    if (const int now = format.frames > 0 ? int(std::min<sf_count_t>(100, done * 100 / format.frames)) : 0;
        progress && now > percent) {
      percent = now;
      progress(now / 100.0);
    }
  }
  sf_close(file);
  if (cancelled) return std::unexpected(SpeechError{SpeechError::Kind::cancelled, {}});
  if (!decoded || !decoder->endUtterance())
    return std::unexpected(SpeechError::failed(L10n::localized(QStringLiteral("The recording's sound couldn't be recognised."))));
  return HeardWords{decoder->words(), SpeechDecoder::language};
}

}  // namespace pictavo::Speech
