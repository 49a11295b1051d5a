#pragma once

#include "foundation/settings/setting_key.h"
#include "onboarding/onboarding_step.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <set>

namespace pictavo {

class AppSettings;

// How far the user got in the setup guide, kept so that the guide resumes after a restart.
struct OnboardingProgress {
  OnboardingStep step = OnboardingStep::welcome;
  std::set<QString> requested;  // permission names whose button the user pressed
  std::set<QString> granted;    // permission names granted when last saved
  bool skippedScreenRecording = false;
  bool captured = false;

  bool operator==(const OnboardingProgress&) const = default;

  // Key by key: a key absent or of the wrong type takes its default; data that is no JSON object gives none.
  static std::optional<OnboardingProgress> decode(const QByteArray& data);
  QByteArray encode() const;

  static std::optional<OnboardingProgress> load(const AppSettings& settings);
  void save(AppSettings& settings) const;
  static void remove(AppSettings& settings);
};

namespace OnboardingSettingKeys {
// "Orbeni.OnboardingProgress": the progress as JSON data; writing none removes it.
extern const SettingKey<std::optional<OnboardingProgress>> progress;
}  // namespace OnboardingSettingKeys

}  // namespace pictavo
