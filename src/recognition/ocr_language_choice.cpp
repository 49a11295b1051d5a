#include "recognition/ocr_language_choice.h"

#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"

#include <limits>

namespace pictavo {

std::vector<OCRLanguageChoice> OCRLanguageChoice::all() {
  const auto fixed = [](const char* title, QStringList codes) {
    return OCRLanguageChoice{L10n::localized(QString::fromUtf8(title)), RecognitionLanguages(std::move(codes), false)};
  };
  return {
      {L10n::localized(QStringLiteral("Automatic")), RecognitionLanguages::automatic()},
      fixed("Simplified Chinese, English", {QStringLiteral("zh-Hans"), QStringLiteral("en-US")}),
      fixed("Traditional Chinese, English", {QStringLiteral("zh-Hant"), QStringLiteral("en-US")}),
      fixed("Japanese, English", {QStringLiteral("ja-JP"), QStringLiteral("en-US")}),
      fixed("English", {QStringLiteral("en-US")}),
  };
}

RecognitionLanguages OCRLanguageChoice::stored(const AppSettings& settings) {
  const int index = OCRSettings::ocrLanguage(settings);
  const auto choices = all();
  if (index < 0 || index >= int(choices.size())) return RecognitionLanguages::automatic();
  return choices[std::size_t(index)].languages;
}

namespace OCRSettings {

const SettingKey<std::int64_t> language =
    Setting::integer(QStringLiteral("OCRLanguage"), 0, std::numeric_limits<int>::min(),
                     std::numeric_limits<int>::max(), Setting::Bounds::fallBack, false);
const SettingKey<bool> keepsLineBreaks = Setting::boolean(QStringLiteral("OCRKeepLineBreaks"), true, false);

int ocrLanguage(const AppSettings& settings) { return int(settings.value(language)); }
bool ocrKeepsLineBreaks(const AppSettings& settings) { return settings.value(keepsLineBreaks); }

}  // namespace OCRSettings
}  // namespace pictavo
