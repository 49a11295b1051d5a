#pragma once

#include "foundation/settings/setting_key.h"
#include "recognition/recognition_languages.h"

#include <QString>

#include <optional>
#include <vector>

namespace pictavo {

class AppSettings;

// One entry of the recognised-text window's language menu. Instant text reads the same choice.
struct OCRLanguageChoice {
  QString title;
  RecognitionLanguages languages;

  // The five choices in menu order, titles localised now.
  static std::vector<OCRLanguageChoice> all();
  // The languages of the stored choice, or the automatic ones when the stored index is outside the list.
  static RecognitionLanguages stored(const AppSettings& settings);
};

// Both keys are written without the settings-changed announcement.
namespace OCRSettings {
// Any integer is kept: the menu clamps it, instant text falls back to automatic.
extern const SettingKey<std::int64_t> language;
extern const SettingKey<bool> keepsLineBreaks;

int ocrLanguage(const AppSettings& settings);
bool ocrKeepsLineBreaks(const AppSettings& settings);
}  // namespace OCRSettings

}  // namespace pictavo
