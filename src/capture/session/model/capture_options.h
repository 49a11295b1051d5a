#pragma once

#include "foundation/settings/app_settings.h"
#include "foundation/settings/setting_key.h"

#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace pictavo {

// The screenshot session's keys. "HideDesktopIcons" belongs to the capture engine, and "FileCounter" and
// "AskForFileName" to capture delivery, which read them.
namespace CaptureOptionKeys {
inline const SettingKey<bool> captureOnRelease = Setting::boolean("CaptureOnRelease", false);
inline const SettingKey<bool> windowShadow = Setting::boolean("WindowShadow", true);
// 3, 5 or 10 seconds; any other number reads as 5. Written unchecked.
extern const SettingKey<double> selfTimerDelay;
inline const SettingKey<bool> copyTextAtOnce = Setting::boolean("CopyTextAtOnce", false);
inline const SettingKey<bool> showCrosshair = Setting::boolean("ShowCrosshair", false);
// Global points as "{{x, y}, {width, height}}"; silent.
extern const SettingKey<std::optional<QRectF>> lastCaptureArea;
}  // namespace CaptureOptionKeys

// The capture options over one AppSettings.
class CaptureOptions {
 public:
  static constexpr std::array<double, 3> selfTimerChoices{3, 5, 10};

  explicit CaptureOptions(AppSettings& settings) : settings_(settings) {}

  bool captureOnRelease() const { return settings_.value(CaptureOptionKeys::captureOnRelease); }
  void setCaptureOnRelease(bool value) { settings_.setValue(CaptureOptionKeys::captureOnRelease, value); }
  bool windowShadow() const { return settings_.value(CaptureOptionKeys::windowShadow); }
  void setWindowShadow(bool value) { settings_.setValue(CaptureOptionKeys::windowShadow, value); }
  double selfTimerDelay() const { return settings_.value(CaptureOptionKeys::selfTimerDelay); }
  void setSelfTimerDelay(double seconds) { settings_.setValue(CaptureOptionKeys::selfTimerDelay, seconds); }
  bool copyTextAtOnce() const { return settings_.value(CaptureOptionKeys::copyTextAtOnce); }
  void setCopyTextAtOnce(bool value) { settings_.setValue(CaptureOptionKeys::copyTextAtOnce, value); }
  bool showCrosshair() const { return settings_.value(CaptureOptionKeys::showCrosshair); }
  void setShowCrosshair(bool value) { settings_.setValue(CaptureOptionKeys::showCrosshair, value); }

  // Absent unless finite and at least 1 × 1.
  std::optional<QRectF> lastCaptureArea() const { return settings_.value(CaptureOptionKeys::lastCaptureArea); }
  void setLastCaptureArea(const std::optional<QRectF>& area);

  // The stored text form of a rectangle, and its lenient reading (text that does not parse is a zero
  // rectangle).
  static QString rectText(const QRectF& rect);
  static QRectF rectFromText(const QString& text);

 private:
  AppSettings& settings_;
};

}  // namespace pictavo
