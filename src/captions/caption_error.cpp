#include "captions/caption_error.h"

#include "foundation/l10n/l10n.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace pictavo {

QString captionLanguageName(const QString& identifier) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(identifier.toStdString(), status);
  if (U_FAILURE(status) || std::string_view(locale.getLanguage()).empty()) return identifier;
  status = U_ZERO_ERROR;
  const icu::Locale display = icu::Locale::forLanguageTag(L10n::appLanguage().toStdString(), status);
  icu::UnicodeString name;
  locale.getDisplayName(U_SUCCESS(status) ? display : icu::Locale::getEnglish(), name);
  // ICU falls back to echoing the code when it knows no name.
  const QString text = QString::fromUtf16(name.getBuffer(), name.length());
  return text.isEmpty() || text == QString::fromLatin1(locale.getLanguage()) ? identifier : text;
}

QString CaptionError::message() const {
  switch (kind) {
    case Kind::unsupportedLanguage:
      return L10n::localized(QStringLiteral("Captions can't be made in %@ on this computer."), {captionLanguageName(text)});
    case Kind::failed: return text;
    case Kind::noRecording: return L10n::localized(QStringLiteral("The recording's file is missing."));
    case Kind::noMicrophone:
      return L10n::localized(QStringLiteral("This recording has no microphone sound to make captions from."));
    case Kind::permissionDenied:
      return L10n::localized(
          QStringLiteral("Captions need Speech Recognition. Allow Pictavo in your desktop's privacy settings."));
    case Kind::unavailable: return L10n::localized(QStringLiteral("Speech recognition isn't available on this computer."));
    case Kind::modelUnavailable:
      return L10n::localized(
          QStringLiteral("The speech model couldn't be downloaded. Check your connection and try again."));
  }
  return text;
}

}  // namespace pictavo
