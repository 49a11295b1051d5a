#pragma once

#include "foundation/settings/setting_key.h"

namespace pictavo {

// The settings the capture engine reads; the shell's actions write them.
namespace CaptureSettingKeys {
// Screenshots leave out the desktop window (and with it the desktop icons).
inline const SettingKey<bool> hideDesktopIcons = Setting::boolean("HideDesktopIcons", false);
}  // namespace CaptureSettingKeys

}  // namespace pictavo
