#pragma once

#include "foundation/image/image_format.h"
#include "foundation/settings/overlay_corner.h"
#include "foundation/settings/quick_overlay_size.h"
#include "foundation/settings/setting_key.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace pictavo {

// The user's preferences: one typed accessor per key over the user defaults, each read cleaned by the key's
// rule so that a damaged value never reaches the rest of the program, and one change notification,
// "Orbeni.SettingsChanged" (object: this AppSettings), posted synchronously on the writing thread.
//
// No value is cached: every read goes to the defaults, so changes by another store over the same file are
// seen at the next read. Reads are safe from any thread; setters are called on the main thread.
class AppSettings {
 public:
  using Value = UserDefaults::Value;

  static constexpr const char* keyPrefix = "Orbeni.";
  static const QString& didChangeNotification();
  static const QString& defaultFilenameTemplate();
  static QString defaultRecordingFilenameTemplate();
  static constexpr int favoriteColorLimit = 8;
  static constexpr int recentColorLimit = 16;

  // The process-wide store over the standard user defaults.
  static AppSettings& shared();

  explicit AppSettings(UserDefaults& defaults, NotificationCenter& center = NotificationCenter::defaultCenter());
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;

  UserDefaults& defaults() const { return defaults_; }
  NotificationCenter& notificationCenter() const { return center_; }
  static QString fullKey(const QString& name) { return QLatin1StringView(keyPrefix) + name; }

  // The stored value under "Orbeni." + name, unread by any rule.
  std::optional<Value> stored(const QString& name) const;
  // The only writer: stores `value` under "Orbeni." + name (none removes the key), then posts the change
  // notification when `notify` is true.
  void set(const std::optional<Value>& value, const QString& name, bool notify);
  void setBool(bool value, const QString& name) { set(Value{value}, name, true); }
  void postChange();

  bool bool_(const QString& name, bool default_) const;
  int index(const QString& name, int max) const;

  // Any declared key.
  template <typename T>
  T value(const SettingKey<T>& key) const {
    const auto storedValue = stored(key.name);
    if (!storedValue) return key.defaultValue;
    std::optional<T> read = key.read(*storedValue);
    return read ? std::move(*read) : key.defaultValue;
  }
  template <typename T>
  void setValue(const SettingKey<T>& key, const T& value) {
    set(key.write(value), key.name, key.notifies);
  }

  bool sendsUsageStatistics() const;
  void setSendsUsageStatistics(bool value);
  bool sendsCrashReports() const;
  void setSendsCrashReports(bool value);
  bool copyAfterCapture() const;
  void setCopyAfterCapture(bool value);
  bool showQuickOverlay() const;
  void setShowQuickOverlay(bool value);
  bool saveAfterCapture() const;
  void setSaveAfterCapture(bool value);
  bool openEditorAfterCapture() const;
  void setOpenEditorAfterCapture(bool value);
  bool showCursor() const;
  void setShowCursor(bool value);
  bool showCaptureHints() const;
  void setShowCaptureHints(bool value);
  bool freezeScreen() const;
  void setFreezeScreen(bool value);
  bool saveFullResolution() const;
  void setSaveFullResolution(bool value);
  bool convertToSRGB() const;
  void setConvertToSRGB(bool value);
  bool recordingShowsQuickOverlay() const;
  void setRecordingShowsQuickOverlay(bool value);
  bool recordingSavesToFolder() const;
  void setRecordingSavesToFolder(bool value);
  bool recordingCopiesToClipboard() const;
  void setRecordingCopiesToClipboard(bool value);
  bool recordingOpensEditor() const;
  void setRecordingOpensEditor(bool value);
  bool highlighterSnapsToText() const;
  void setHighlighterSnapsToText(bool value);
  bool speakAfterEachShape() const;
  void setSpeakAfterEachShape(bool value);
  bool autoApplyBeautify() const;
  void setAutoApplyBeautify(bool value);
  bool autoApplyBeautifyWindowsOnly() const;
  void setAutoApplyBeautifyWindowsOnly(bool value);
  bool allowURLAutomation() const;
  void setAllowURLAutomation(bool value);
  bool confirmUnattendedURLActions() const;
  void setConfirmUnattendedURLActions(bool value);
  bool allowMCP() const;
  void setAllowMCP(bool value);
  bool allowMCPRecording() const;
  void setAllowMCPRecording(bool value);
  bool onboardingCompleted() const;
  void setOnboardingCompleted(bool value);

  OverlayCorner overlayCorner() const;
  void setOverlayCorner(OverlayCorner value);
  QuickOverlaySize overlaySize() const;
  void setOverlaySize(QuickOverlaySize value);
  // Seconds until the quick overlay hides itself; 0 means never.
  double overlayAutoHide() const;
  void setOverlayAutoHide(double value);
  ImageFormat imageFormat() const;
  void setImageFormat(ImageFormat value);

  std::filesystem::path saveFolder() const;
  void setSaveFolder(const std::filesystem::path& folder);
  // "Orbeni" inside `base` when that folder exists, else "Pictavo" inside it; creates nothing.
  static std::filesystem::path defaultSaveFolder(const std::filesystem::path& base);

  QString filenameTemplate() const;
  void setFilenameTemplate(const QString& value);
  QString recordingFilenameTemplate() const;
  void setRecordingFilenameTemplate(const QString& value);

  // An index into Theme::annotationPalette(). Setting it also clears the colour of every remembered tool
  // style, so the new default shows.
  int annotationColorIndex() const;
  void setAnnotationColorIndex(int value);
  QColor annotationColor() const;

  // 0 means no age limit.
  int retentionDays() const;
  void setRetentionDays(int value);
  QStringList mcpKnownClients() const;
  void setMcpKnownClients(const QStringList& value);
  QStringList recentColors() const;
  void setRecentColors(const QStringList& value);
  void addRecentColor(const QString& hex);
  QStringList favoriteColors() const;
  void setFavoriteColors(const QStringList& value);
  int colorFormat() const;
  void setColorFormat(int value);

  // The remembered per-tool styles as JSON, cleaned (see tool_style_settings.h for the typed form): member
  // names are tool numbers 0...11, colours that do not read as colours and font sizes outside 8...160 are
  // dropped. Empty when absent or undecodable.
  nlohmann::json annotationToolStylesJson() const;
  // Stores the styles without a notice; an empty object removes the key.
  void setAnnotationToolStylesJson(const nlohmann::json& styles);
  // Removes the named members from every remembered tool style (no notice).
  void clearToolStyleFields(std::initializer_list<const char*> members);

  // The default stroke size as its raw value (small 0, medium 1, large 2); anything else reads as medium.
  int annotationSizeRawValue() const;
  // Clears size and font size of every remembered tool style, then stores the size with a notice.
  void setAnnotationSizeRawValue(int rawValue);

 private:
  UserDefaults& defaults_;
  NotificationCenter& center_;
};

}  // namespace pictavo

Q_DECLARE_METATYPE(pictavo::AppSettings*)
