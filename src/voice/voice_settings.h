#pragma once

#include "foundation/settings/setting_key.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace pictavo {

class AppSettings;

namespace VoiceSettingsKeys {
// The voice relay's base address; none by default, and then speech never leaves this computer.
inline const SettingKey<std::optional<QString>> voiceRelay = Setting::text("VoiceRelay");
inline const SettingKey<bool> tipShown = Setting::boolean("SpokenLabelTipShown", false);
inline const SettingKey<bool> succeeded = Setting::boolean("SpokenLabelSucceeded", false);
inline const SettingKey<int> guideCanvases = Setting::index("SpokenLabelGuideCanvases", 1000);
}  // namespace VoiceSettingsKeys

// The relay when one is set and its address is https; anything else counts as none.
std::optional<QUrl> voiceRelay(const AppSettings& settings);

}  // namespace pictavo
