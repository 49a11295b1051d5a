#include "foundation/settings/onboarding_prompts.h"

#include "foundation/settings/app_settings.h"

namespace pictavo::OnboardingPrompts {

QStringList shown(const AppSettings& settings) { return settings.value(key); }

bool wasShown(Permission permission, const AppSettings& settings) {
  return shown(settings).contains(rawValue(permission));
}

void markShown(Permission permission, AppSettings& settings) {
  QStringList names = shown(settings);
  names.append(rawValue(permission));
  names.removeDuplicates();
  names.sort();
  settings.setValue(key, names);
}

}  // namespace pictavo::OnboardingPrompts
