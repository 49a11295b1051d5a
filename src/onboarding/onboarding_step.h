#pragma once

#include "foundation/raw_value.h"

#include <QString>

#include <optional>

namespace pictavo {

// The eight steps of the setup guide, in the order the guide walks them.
enum class OnboardingStep { welcome, screenRecording, permissions, shortcuts, captureStyle, tryCapture, tour, done };

template <>
struct RawValues<OnboardingStep> {
  static constexpr auto entries = rawValueTable<OnboardingStep, std::string_view>({
      {OnboardingStep::welcome, "welcome"},
      {OnboardingStep::screenRecording, "screenRecording"},
      {OnboardingStep::permissions, "permissions"},
      {OnboardingStep::shortcuts, "shortcuts"},
      {OnboardingStep::captureStyle, "captureStyle"},
      {OnboardingStep::tryCapture, "tryCapture"},
      {OnboardingStep::tour, "tour"},
      {OnboardingStep::done, "done"},
  });
};

namespace OnboardingSteps {
inline constexpr int count = 8;
// Position in the step order, from 0.
int index(OnboardingStep step);
std::optional<OnboardingStep> next(OnboardingStep step);
std::optional<OnboardingStep> previous(OnboardingStep step);
QString title(OnboardingStep step);
}  // namespace OnboardingSteps

}  // namespace pictavo
