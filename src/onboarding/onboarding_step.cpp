#include "onboarding/onboarding_step.h"

#include "foundation/actions/permission.h"
#include "foundation/l10n/l10n.h"

namespace pictavo::OnboardingSteps {

int index(OnboardingStep step) { return static_cast<int>(step); }

std::optional<OnboardingStep> next(OnboardingStep step) {
  if (step == OnboardingStep::done) return std::nullopt;
  return static_cast<OnboardingStep>(index(step) + 1);
}

std::optional<OnboardingStep> previous(OnboardingStep step) {
  if (step == OnboardingStep::welcome) return std::nullopt;
  return static_cast<OnboardingStep>(index(step) - 1);
}

QString title(OnboardingStep step) {
  switch (step) {
    case OnboardingStep::welcome: return L10n::localized(QStringLiteral("Welcome"));
    case OnboardingStep::screenRecording: return pictavo::title(Permission::screenRecording);
    case OnboardingStep::permissions: return L10n::localized(QStringLiteral("Optional Permissions"));
    case OnboardingStep::shortcuts: return L10n::localized(QStringLiteral("Shortcuts"));
    case OnboardingStep::captureStyle: return L10n::localized(QStringLiteral("Capture Style"));
    case OnboardingStep::tryCapture: return L10n::localized(QStringLiteral("Try It"));
    case OnboardingStep::tour: return L10n::localized(QStringLiteral("Quick Tour"));
    case OnboardingStep::done: return L10n::localized(QStringLiteral("All Set"));
  }
  return {};
}

}  // namespace pictavo::OnboardingSteps
