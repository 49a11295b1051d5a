#pragma once

#include "foundation/settings/app_settings.h"
#include "recognition/ocr_language_choice.h"

#include <optional>

namespace pictavo::testing {

// The window's stored language and line-break choice, put back as they were when it ends.
class KeptOCRChoices {
 public:
  ~KeptOCRChoices() {
    AppSettings::shared().set(language_, OCRSettings::language.name, false);
    AppSettings::shared().set(lineBreaks_, OCRSettings::keepsLineBreaks.name, false);
  }

 private:
  std::optional<UserDefaults::Value> language_ = AppSettings::shared().stored(OCRSettings::language.name);
  std::optional<UserDefaults::Value> lineBreaks_ = AppSettings::shared().stored(OCRSettings::keepsLineBreaks.name);
};

}  // namespace pictavo::testing
