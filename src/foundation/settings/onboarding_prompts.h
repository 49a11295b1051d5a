#pragma once

#include "foundation/actions/permission.h"
#include "foundation/settings/setting_key.h"

#include <QStringList>

namespace pictavo {

class AppSettings;

// The permissions whose system prompt the application has already shown, by name, sorted and without
// duplicates. The shell's permission prompts, the capture notices and the setup guide share the record; it
// only grows.
namespace OnboardingPrompts {

inline const SettingKey<QStringList> key = Setting::textList("OnboardingPrompted", 32, {}, false);

QStringList shown(const AppSettings& settings);
bool wasShown(Permission permission, const AppSettings& settings);
void markShown(Permission permission, AppSettings& settings);

}  // namespace OnboardingPrompts
}  // namespace pictavo
