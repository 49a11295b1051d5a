#include "onboarding/onboarding_system.h"

namespace pictavo {

OnboardingPermissionAction choosePermissionAction(bool granted, std::optional<bool> canAsk, bool prompted) {
  if (granted) return OnboardingPermissionAction::openSettings;
  if (canAsk) return *canAsk ? OnboardingPermissionAction::ask : OnboardingPermissionAction::openSettings;
  return prompted ? OnboardingPermissionAction::openSettings : OnboardingPermissionAction::ask;
}

}  // namespace pictavo
