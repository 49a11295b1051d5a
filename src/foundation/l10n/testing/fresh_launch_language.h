#pragma once

#include "foundation/l10n/l10n.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>

#include <array>
#include <optional>
#include <utility>

namespace pictavo::testing {

// For a test of the language a launch chooses: the choice is made afresh, as at a launch, and the system
// language, the stored choice and the translation folder the test sets are put back when it ends, so the next
// test chooses as it would have.
class FreshLaunchLanguage {
 public:
  FreshLaunchLanguage() : choice_(L10n::languageOverride()) {
    for (auto& [name, value] : environment_) {
      if (qEnvironmentVariableIsSet(name)) value = qgetenv(name);
    }
    L10n::resetForTesting();
  }
  ~FreshLaunchLanguage() {
    for (const auto& [name, value] : environment_) {
      if (value) qputenv(name, *value);
      else qunsetenv(name);
    }
    QEvent changed(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &changed);
    L10n::setLanguageOverride(choice_);
    L10n::resetForTesting();
  }
  FreshLaunchLanguage(const FreshLaunchLanguage&) = delete;
  FreshLaunchLanguage& operator=(const FreshLaunchLanguage&) = delete;

 private:
  std::optional<QString> choice_;
  std::array<std::pair<const char*, std::optional<QByteArray>>, 3> environment_{
      {{"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"PICTAVO_TRANSLATIONS", std::nullopt}}};
};

}  // namespace pictavo::testing
