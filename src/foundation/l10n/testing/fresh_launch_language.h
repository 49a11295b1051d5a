#pragma once

#include "foundation/l10n/l10n.h"
#include "platform/testing/kept_environment.h"

#include <QStringList>

#include <optional>

namespace pictavo::testing {

// For a test of the language a launch chooses: the choice is made afresh, as at a launch, and the system
// languages, the stored choice and the translation folder the test sets are put back when it ends, so the next
// test chooses as it would have.
class FreshLaunchLanguage {
 public:
  FreshLaunchLanguage() : choice_(L10n::languageOverride()) { L10n::resetForTesting(); }
  ~FreshLaunchLanguage() {
    environment_.reset();
    L10n::setSystemLanguagesForTesting(std::nullopt);
    L10n::setLanguageOverride(choice_);
    L10n::resetForTesting();
  }
  // The system's languages as a desktop set to them would list them.
  void setSystemLanguages(const QStringList& languages) { L10n::setSystemLanguagesForTesting(languages); }

  FreshLaunchLanguage(const FreshLaunchLanguage&) = delete;
  FreshLaunchLanguage& operator=(const FreshLaunchLanguage&) = delete;

 private:
  std::optional<QString> choice_;
  std::optional<KeptEnvironment> environment_{std::in_place, {"PICTAVO_TRANSLATIONS"}};
};

}  // namespace pictavo::testing
