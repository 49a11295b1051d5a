#pragma once

// The keys that AppSettings itself declares. Other subsystems declare theirs the same way in their own
// folders (see setting_key.h).

#include "foundation/image/image_format.h"
#include "foundation/settings/overlay_corner.h"
#include "foundation/settings/quick_overlay_size.h"
#include "foundation/settings/setting_key.h"

namespace pictavo::AppSettingsKeys {

inline const SettingKey<bool> sendsUsageStatistics = Setting::boolean("SendsUsageStatistics", false);
inline const SettingKey<bool> sendsCrashReports = Setting::boolean("SendsCrashReports", false);
inline const SettingKey<bool> copyAfterCapture = Setting::boolean("CopyAfterCapture", true);
inline const SettingKey<bool> showQuickOverlay = Setting::boolean("ShowQuickOverlay", true);
inline const SettingKey<bool> saveAfterCapture = Setting::boolean("SaveAfterCapture", false);
inline const SettingKey<bool> openEditorAfterCapture = Setting::boolean("OpenEditorAfterCapture", false);
inline const SettingKey<bool> showCursor = Setting::boolean("ShowCursor", false);
inline const SettingKey<bool> showCaptureHints = Setting::boolean("ShowCaptureHints", true);
inline const SettingKey<bool> freezeScreen = Setting::boolean("FreezeScreen", true);
inline const SettingKey<bool> saveFullResolution = Setting::boolean("SaveFullResolution", true);
inline const SettingKey<bool> convertToSRGB = Setting::boolean("ConvertToSRGB", false);
inline const SettingKey<bool> recordingShowsQuickOverlay = Setting::boolean("RecordingShowsQuickOverlay", true);
inline const SettingKey<bool> recordingSavesToFolder = Setting::boolean("RecordingSavesToFolder", true);
inline const SettingKey<bool> recordingCopiesToClipboard = Setting::boolean("RecordingCopiesToClipboard", false);
inline const SettingKey<bool> recordingOpensEditor = Setting::boolean("RecordingOpensEditor", false);
inline const SettingKey<bool> highlighterSnapsToText = Setting::boolean("HighlighterSnapsToText", true);
inline const SettingKey<bool> speakAfterEachShape = Setting::boolean("SpeakAfterEachShape", true);
inline const SettingKey<bool> autoApplyBeautify = Setting::boolean("AutoApplyBeautify", false);
inline const SettingKey<bool> autoApplyBeautifyWindowsOnly = Setting::boolean("AutoApplyBeautifyWindowsOnly", false);
inline const SettingKey<bool> allowURLAutomation = Setting::boolean("AllowURLAutomation", false);
inline const SettingKey<bool> confirmUnattendedURLActions = Setting::boolean("ConfirmUnattendedURLActions", true);
inline const SettingKey<bool> allowMCP = Setting::boolean("AllowMCP", false);
inline const SettingKey<bool> allowMCPRecording = Setting::boolean("AllowMCPRecording", false);
inline const SettingKey<bool> onboardingCompleted = Setting::boolean("OnboardingCompleted", false);

inline const SettingKey<OverlayCorner> overlayCorner =
    Setting::enumeration("OverlayCorner", OverlayCorner::bottomRight);
inline const SettingKey<double> overlayAutoHide = Setting::number("OverlayAutoHide", 6, 0, 3600);
inline const SettingKey<ImageFormat> imageFormat = Setting::enumeration("ImageFormat", ImageFormat::png);
inline const SettingKey<std::optional<QString>> saveFolder = Setting::text("SaveFolder");
inline const SettingKey<std::optional<QString>> recordingFolder = Setting::text("RecordingFolder");
inline const SettingKey<int> retentionDays = Setting::index("RetentionDays", 36500);
// The assistants already announced, oldest first; past the limit the oldest make room.
inline constexpr qsizetype mcpKnownClientsLimit = 100;
inline const SettingKey<QStringList> mcpKnownClients =
    Setting::textList("MCPKnownClients", mcpKnownClientsLimit, {}, false);
inline const SettingKey<int> colorFormat = Setting::index("ColorFormat", 2);

}  // namespace pictavo::AppSettingsKeys
