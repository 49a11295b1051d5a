#include "voice/speech_languages.h"

#include "foundation/l10n/l10n.h"
#include "platform/json/json_qt.h"
#include "speech/speech_stream.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace pictavo::SonioxConfig {
namespace {

const QSet<QString>& supportedLanguages() {
  static const QSet<QString> codes{
      "af", "sq", "ar", "az", "eu", "be", "bn", "bs", "bg", "ca", "zh", "hr", "cs", "da", "nl",
      "en", "et", "fi", "fr", "gl", "de", "el", "gu", "he", "hi", "hu", "id", "it", "ja", "kn",
      "kk", "ko", "lv", "lt", "mk", "ms", "ml", "mr", "no", "fa", "pl", "pt", "pa", "ro", "ru",
      "sr", "sk", "sl", "es", "sw", "sv", "tl", "ta", "te", "th", "tr", "uk", "ur", "vi", "cy"};
  return codes;
}

const QHash<QString, QString>& languageAliases() {
  static const QHash<QString, QString> aliases{{"nb", "no"},  {"nn", "no"},  {"fil", "tl"}, {"iw", "he"},
                                               {"in", "id"},  {"yue", "zh"}, {"wuu", "zh"}, {"zsm", "ms"}};
  return aliases;
}

}  // namespace

std::optional<QByteArray> data(const QString& model, const QStringList& languages) {
  json::Json object{{"audio_format", "pcm_s16le"},
                    {"enable_endpoint_detection", true},
                    {"model", model.toStdString()},
                    {"num_channels", 1},
                    {"sample_rate", speechSampleRate}};
  const QStringList hints = languageHints(languages);
  if (!hints.isEmpty()) {
    json::Json list = json::Json::array();
    for (const QString& hint : hints) list.push_back(hint.toStdString());
    object["language_hints"] = std::move(list);
  }
  return QByteArray::fromStdString(object.dump());
}

QStringList languageHints(const QStringList& identifiers) {
  static const QRegularExpression separators(QStringLiteral("[-_]"));
  QStringList hints;
  for (const QString& identifier : identifiers) {
    const QStringList pieces = identifier.toLower().split(separators, Qt::SkipEmptyParts);
    QString code = pieces.isEmpty() ? QString() : pieces.first();
    code = languageAliases().value(code, code);
    if (supportedLanguages().contains(code) && !hints.contains(code)) hints.append(code);
  }
  return hints;
}

QStringList languageList(const QStringList& preferred, const QString& appLanguage) {
  QStringList candidates = preferred;
  candidates.append(appLanguage);
  const bool hasEnglish =
      std::any_of(candidates.begin(), candidates.end(), [](const QString& c) { return c.toLower().startsWith("en"); });
  if (!hasEnglish) candidates.append(QStringLiteral("en"));
  return languageHints(candidates).mid(0, 4);
}

QStringList preferredLanguages() { return languageList(L10n::preferredLanguages(), L10n::appLanguage()); }

bool isTraditionalChinese(const QString& identifier) {
  const QString lower = identifier.toLower();
  return lower.contains("hant") || lower.startsWith("zh-tw") || lower.startsWith("zh-hk") || lower.startsWith("zh-mo");
}

bool prefersTraditionalChinese() {
  QStringList candidates = L10n::preferredLanguages();
  candidates.append(L10n::appLanguage());
  for (const QString& candidate : candidates) {
    if (candidate.toLower().startsWith("zh")) return isTraditionalChinese(candidate);
  }
  return false;
}

bool containsHan(const QString& text) {
  for (const char32_t scalar : text.toUcs4()) {
    if (scalar >= 0x4E00 && scalar <= 0x9FFF) return true;
  }
  return false;
}

QString script(const QString& text, bool traditional) {
  if (!traditional || !containsHan(text)) return text;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> transform(
      icu::Transliterator::createInstance("Hans-Hant", UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !transform) return text;
  icu::UnicodeString converted(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
  transform->transliterate(converted);
  return QString(reinterpret_cast<const QChar*>(converted.getBuffer()), converted.length());
}

}  // namespace pictavo::SonioxConfig
