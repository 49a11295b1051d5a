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
// The sound source mixed into recordings made on this computer; none for no microphone.
inline const SettingKey<std::optional<QString>> microphone = Setting::text(QStringLiteral("Phone.Microphone"), false);
// Recordings are delivered as GIF instead of MP4, and stop at 30 s.
inline const SettingKey<bool> gif = Setting::boolean(QStringLiteral("Phone.GIF"), false, false);
// The window was left in compact mode, and the compact window floats above others.
inline const SettingKey<bool> compact = Setting::boolean(QStringLiteral("Phone.Compact"), false, false);
inline const SettingKey<bool> keepOnTop = Setting::boolean(QStringLiteral("Phone.KeepOnTop"), true, false);
// The last frame of the window in each mode, as "x,y,width,height" in screen points.
inline const SettingKey<std::optional<QString>> fullFrame = Setting::text(QStringLiteral("Phone.FullFrame"), false);
inline const SettingKey<std::optional<QString>> compactFrame = Setting::text(QStringLiteral("Phone.CompactFrame"), false);
}  // namespace PhoneSettings

}  // namespace pictavo
