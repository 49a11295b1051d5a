#pragma once

#include "foundation/settings/setting_key.h"
#include "phone/phone_source.h"

namespace pictavo {

// Written by the phone settings panel without a change notice.
namespace PhoneSettings {
inline const SettingKey<bool> deviceFrame = Setting::boolean(QStringLiteral("Phone.DeviceFrame"), true, false);
// Any stored number but 1 and 2 reads as graphite.
inline PhoneFrameColor frameColor(int stored) {
  return stored == 1 ? PhoneFrameColor::silver : stored == 2 ? PhoneFrameColor::gold : PhoneFrameColor::graphite;
}
inline const SettingKey<int> frameColorIndex = Setting::index(QStringLiteral("Phone.FrameColor"), 2, false);
}  // namespace PhoneSettings

}  // namespace pictavo
