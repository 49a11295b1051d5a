#include "onboarding/onboarding_services.h"

namespace pictavo {

OnboardingServices& OnboardingServices::shared() {
  static OnboardingServices services;
  return services;
}

}  // namespace pictavo
