#pragma once

#include "foundation/l10n/l10n.h"
#include "platform/testing/kept_environment.h"

#include <QCoreApplication>
#include <QEvent>

#include <optional>

namespace pictavo::testing {

// For a test of the language a launch chooses: the choice is made afresh, as at a launch, and the system
// language, the stored choice and the translation folder the test sets are put back when it ends, so the next
// test chooses as it would have.
class FreshLaunchLanguage {
 public:
  FreshLaunchLanguage() : choice_(L10n::languageOverride()) { L10n::resetForTesting(); }
  ~FreshLaunchLanguage() {
    environment_.reset();
    QEvent changed(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &changed);
    L10n::setLanguageOverride(choice_);
    L10n::resetForTesting();
  }
  FreshLaunchLanguage(const FreshLaunchLanguage&) = delete;
  FreshLaunchLanguage& operator=(const FreshLaunchLanguage&) = delete;

 private:
  std::optional<QString> choice_;
  std::optional<KeptEnvironment> environment_{std::in_place, {"LANGUAGE", "LC_ALL", "PICTAVO_TRANSLATIONS"}};
};

}  // namespace pictavo::testing
