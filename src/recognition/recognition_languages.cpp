#include "recognition/recognition_languages.h"

#include "foundation/l10n/l10n.h"
#include "platform/memory/process_allocator.h"
#include "recognition/capture_recognition.h"
#include "recognition/vision_engine.h"

#include <QThreadPool>

#include <unicode/locid.h>

#include <mutex>

namespace pictavo {

namespace {

struct Subtags {
  std::string language;
  std::string script;
};

// The language and script of an identifier's maximal form (likely subtags added).
Subtags maximal(const QString& identifier) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(identifier.toStdString(), status);
  if (U_FAILURE(status) || std::string_view(locale.getLanguage()).empty()) return {};
  status = U_ZERO_ERROR;
  locale.addLikelySubtags(status);
  return {locale.getLanguage(), locale.getScript()};
}

}  // namespace

RecognitionLanguages RecognitionLanguages::automatic(const QStringList& preferred, const QStringList& supported) {
  std::vector<Subtags> supportedForms;
  for (const QString& code : supported) supportedForms.push_back(maximal(code));
  QStringList picks;
  for (const QString& identifier : preferred) {
    const Subtags wanted = maximal(identifier);
    if (wanted.language.empty()) continue;
    std::optional<qsizetype> first, sameScript;
    for (qsizetype i = 0; i < supported.size(); ++i) {
      if (supportedForms[i].language != wanted.language) continue;
      if (!first) first = i;
      if (!sameScript && supportedForms[i].script == wanted.script) sameScript = i;
    }
    if (first) picks << supported[sameScript.value_or(*first)];
  }
  picks += supported;
  picks.removeDuplicates();
  return RecognitionLanguages(picks, true);
}

RecognitionLanguages RecognitionLanguages::automatic() {
  return automatic(L10n::preferredLanguages(), CaptureRecognition::supportedLanguages());
}

QStringList CaptureRecognition::supportedLanguages() {
  static const QStringList languages = [] {
    QStringList reported = VisionEngine::shared()->supportedLanguages();
    return reported.isEmpty() ? fallbackLanguages : reported;
  }();
  return languages;
}

void CaptureRecognition::warmUp() {
  // On the shared pool, which the application's end waits for: a detached thread could still be loading the
  // recogniser's models while the process frees them.
  QThreadPool::globalInstance()->start([] {
    supportedLanguages();
    // Listing the languages loads a recogniser once; what it freed is not kept for the idle application.
    memory::releaseFreedMemory();
  });
}

}  // namespace pictavo
