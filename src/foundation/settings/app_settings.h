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

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <type_traits>
#include <vector>

namespace pictavo {

// What the settings need of types that other subsystems own (the annotation model's beautify style and
// presets, the application shell's actions and key combinations).

// A document with its own JSON form: toJson() and a static fromJson() giving an optional or an expected.
template <typename T>
concept JsonDocument = requires(const T& value, const nlohmann::json& json) {
  { value.toJson() } -> std::convertible_to<nlohmann::json>;
  { static_cast<bool>(T::fromJson(json)) };
  { *T::fromJson(json) } -> std::convertible_to<T>;
};

// Where the background images of beautify styles are kept, provided by the subsystem that owns the style:
// the store for a defaults object, content-named files written and read back by name (a name that is not
// one of the store's own gives nothing), and removal of every file not in `keep`.
template <typename F>
concept BeautifyImageStore = requires(const F& files, const UserDefaults& defaults, const QByteArray& bytes,
                                      const QString& name, const std::set<QString>& keep) {
  { F::defaultDirectory(defaults) } -> std::same_as<F>;
  { files.storeImageData(bytes) } -> std::same_as<std::optional<QString>>;
  { files.loadImageData(name) } -> std::same_as<std::optional<QByteArray>>;
  files.removeFiles(keep);
};

// A beautify style: validity, an optional embedded background image, and the store for that image.
template <typename S>
concept BeautifyStyleDocument = JsonDocument<S> && BeautifyImageStore<typename S::ImageFiles> && requires(const S& style) {
  { style.isValid() } -> std::convertible_to<bool>;
  requires std::same_as<std::remove_cvref_t<decltype(style.image)>, std::optional<QByteArray>>;
};

// A named style whose built-in list is never empty (its first style is the default).
template <typename P>
concept BeautifyPresetDocument = requires(const P& preset) {
  { preset.name } -> std::convertible_to<QString>;
  requires BeautifyStyleDocument<std::remove_cvref_t<decltype(preset.style)>>;
  { P::builtIn()[0] } -> std::convertible_to<const P&>;
};

// A key combination as stored: two unsigned 32-bit numbers, and whether it may be a global shortcut.
template <typename C>
concept StoredKeyCombo = requires(const C& combo) {
  { combo.keyCode } -> std::convertible_to<std::uint32_t>;
  { combo.modifiers } -> std::convertible_to<std::uint32_t>;
  { combo.isRegistrable() } -> std::convertible_to<bool>;
  C{std::uint32_t{}, std::uint32_t{}};
};

// An action with a text raw value and a default shortcut, found as defaultShortcut(action).
template <typename A>
concept ShortcutAction = HasTextRawValues<A> && requires(A action) {
  typename std::remove_cvref_t<decltype(defaultShortcut(action))>::value_type;
  requires StoredKeyCombo<typename std::remove_cvref_t<decltype(defaultShortcut(action))>::value_type>;
};

template <ShortcutAction A>
using ShortcutComboOf = typename std::remove_cvref_t<decltype(defaultShortcut(std::declval<A>()))>::value_type;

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
  // notification when `notify` is true. A write that fails changes nothing: the change is announced all the same,
  // so every control shows the stored value again, and the error is presented (the disk-full card for a full
  // disk). True when written.
  bool set(const std::optional<Value>& value, const QString& name, bool notify);
  // The same for a key named whole ("Orbeni.WhatsNewSeen").
  bool setKey(const std::optional<Value>& value, const QString& key, bool notify) {
    Q_ASSERT(key.startsWith(QLatin1StringView(keyPrefix)));
    return set(value, key.sliced(qsizetype(std::char_traits<char>::length(keyPrefix))), notify);
  }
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
  // The recordings folder: the stored one ("~" expanded) when it is absolute, else the default folder in the
  // videos folder. Creates nothing.
  std::filesystem::path recordingFolder() const;
  // Stores the path exactly as given.
  void setRecordingFolder(const std::filesystem::path& folder);
  // "Orbeni" inside `base` when that folder exists, else "Pictavo" inside it; creates nothing.
  static std::filesystem::path defaultSaveFolder(const std::filesystem::path& base);
  // A stored folder text with a leading "~" expanded; none unless it is then absolute and free of NUL.
  static std::optional<std::filesystem::path> storedFolder(QString text);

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
  template <HasIntegerRawValues Size>
  Size annotationSize() const {
    return enumFromRaw<Size>(annotationSizeRawValue()).value_or(*enumFromRaw<Size>(1));
  }
  template <HasIntegerRawValues Size>
  void setAnnotationSize(Size size) {
    setAnnotationSizeRawValue(static_cast<int>(rawValue(size)));
  }

  // The default beautify style with its background image attached; the first built-in preset's style when
  // nothing valid is stored.
  template <BeautifyPresetDocument Preset>
  auto beautify() const;
  // Moves the image into its file, stores the style (with a notice) and deletes unreferenced image files
  // (none when the stored presets do not decode: an unreadable list must not cost the user their pictures).
  template <BeautifyStyleDocument Style>
  void setBeautify(const Style& style);
  // The saved presets with images attached, in order; invalid ones are left out.
  template <BeautifyPresetDocument Preset>
  std::vector<Preset> beautifyPresets() const;
  // Stores the first presetLimit presets (with a notice).
  template <BeautifyPresetDocument Preset>
  void setBeautifyPresets(std::span<const Preset> presets);
  static constexpr std::size_t presetLimit = 12;

  // Whether a new capture of `kind` gets the default beautify style (Kind must have a case `window`).
  template <typename Kind>
  bool shouldAutoBeautify(const std::optional<Kind>& kind) const {
    if (!autoApplyBeautify()) return false;
    if (!autoApplyBeautifyWindowsOnly()) return true;
    return kind && *kind == Kind::window;
  }

  // The action's shortcut: the stored one when registrable, none when explicitly unbound, else the default.
  template <ShortcutAction A>
  std::optional<ShortcutComboOf<A>> shortcut(A action) const;
  // Stores a binding (none: explicitly unbound); posts the notice only when asked.
  template <ShortcutAction A>
  void setShortcut(const std::optional<ShortcutComboOf<A>>& combo, A action, bool notify);
  // Removes every stored shortcut and posts one notice.
  template <ShortcutAction A>
  void resetShortcuts();
  static QString shortcutKeyName(const QString& actionRawValue) { return QStringLiteral("Shortcut.") + actionRawValue; }

  // JSON documents stored as data: the parsed document, or nothing when absent or not JSON.
  std::optional<nlohmann::json> storedJson(const QString& name) const;
  // Stores the document (none, or one that cannot be written, removes the key).
  void setJson(const QString& name, const std::optional<nlohmann::json>& document, bool notify);

  struct StoredShortcut {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> combo;  // none: explicitly unbound
  };
  // Nothing when absent or undecodable.
  std::optional<StoredShortcut> storedShortcut(const QString& actionRawValue) const;
  void storeShortcut(const QString& actionRawValue, const StoredShortcut& shortcut, bool notify);

 private:
  template <BeautifyStyleDocument Style>
  struct StoredBeautifyPreset {
    QString name;
    Style style;
    std::optional<QString> imageFile;
  };
  // The stored presets as written, images not attached; nothing when the value is there but does not decode.
  template <BeautifyStyleDocument Style>
  std::optional<std::vector<StoredBeautifyPreset<Style>>> storedBeautifyPresets() const;
  template <BeautifyStyleDocument Style>
  void removeUnreferencedBeautifyImages(const typename Style::ImageFiles& files) const;

  UserDefaults& defaults_;
  NotificationCenter& center_;
};

namespace app_settings_detail {

template <typename T>
std::optional<T> decodeDocument(const nlohmann::json& json) {
  auto decoded = T::fromJson(json);
  if (!decoded) return std::nullopt;
  return std::optional<T>(std::move(*decoded));
}

template <BeautifyStyleDocument Style>
void attachImage(Style& style, const typename Style::ImageFiles& files, const std::optional<QString>& name) {
  if (style.image || !name) return;
  if (auto bytes = files.loadImageData(*name)) style.image = std::move(*bytes);
}

template <BeautifyStyleDocument Style>
std::pair<Style, std::optional<QString>> detachImage(const Style& style, const typename Style::ImageFiles& files) {
  if (!style.image) return {style, std::nullopt};
  auto name = files.storeImageData(*style.image);
  if (!name) return {style, std::nullopt};  // the bytes then stay inside the document
  Style stripped = style;
  stripped.image.reset();
  return {std::move(stripped), std::move(name)};
}

}  // namespace app_settings_detail

template <BeautifyPresetDocument Preset>
auto AppSettings::beautify() const {
  using Style = std::remove_cvref_t<decltype(std::declval<Preset>().style)>;
  if (auto document = storedJson(QStringLiteral("Beautify"))) {
    if (auto style = app_settings_detail::decodeDocument<Style>(*document)) {
      app_settings_detail::attachImage(*style, Style::ImageFiles::defaultDirectory(defaults_),
                                       value(Setting::text(QStringLiteral("BeautifyImageFile"))));
      if (style->isValid()) return *style;
    }
  }
  return Style(Preset::builtIn()[0].style);
}

template <BeautifyStyleDocument Style>
void AppSettings::setBeautify(const Style& style) {
  const auto files = Style::ImageFiles::defaultDirectory(defaults_);
  auto [stripped, name] = app_settings_detail::detachImage(style, files);
  set(name ? std::optional<Value>(Value{*name}) : std::nullopt, QStringLiteral("BeautifyImageFile"), false);
  std::optional<nlohmann::json> document;
  try {
    document = stripped.toJson();
  } catch (const nlohmann::json::exception&) {
  }
  setJson(QStringLiteral("Beautify"), document, true);
  removeUnreferencedBeautifyImages<Style>(files);
}

template <BeautifyStyleDocument Style>
std::optional<std::vector<AppSettings::StoredBeautifyPreset<Style>>> AppSettings::storedBeautifyPresets() const {
  std::vector<StoredBeautifyPreset<Style>> presets;
  if (!stored(QStringLiteral("BeautifyPresets"))) return presets;
  const auto document = storedJson(QStringLiteral("BeautifyPresets"));
  if (!document || !document->is_array()) return std::nullopt;
  for (const nlohmann::json& element : *document) {
    // One malformed entry makes the whole list undecodable.
    if (!element.is_object()) return std::nullopt;
    const auto name = element.find("name");
    const auto styleJson = element.find("style");
    const auto imageFile = element.find("imageFile");
    if (name == element.end() || !name->is_string() || styleJson == element.end()) return std::nullopt;
    if (imageFile != element.end() && !imageFile->is_null() && !imageFile->is_string()) return std::nullopt;
    auto style = app_settings_detail::decodeDocument<Style>(*styleJson);
    if (!style) return std::nullopt;
    std::optional<QString> file;
    if (imageFile != element.end() && imageFile->is_string()) {
      file = QString::fromStdString(imageFile->template get<std::string>());
    }
    presets.push_back({QString::fromStdString(name->template get<std::string>()), std::move(*style), std::move(file)});
  }
  return presets;
}

template <BeautifyStyleDocument Style>
void AppSettings::removeUnreferencedBeautifyImages(const typename Style::ImageFiles& files) const {
  const auto presets = storedBeautifyPresets<Style>();
  if (!presets) return;
  std::set<QString> keep;
  for (const auto& preset : *presets) {
    if (preset.imageFile) keep.insert(*preset.imageFile);
  }
  if (auto name = value(Setting::text(QStringLiteral("BeautifyImageFile")))) keep.insert(*name);
  files.removeFiles(keep);
}

template <BeautifyPresetDocument Preset>
std::vector<Preset> AppSettings::beautifyPresets() const {
  using Style = std::remove_cvref_t<decltype(std::declval<Preset>().style)>;
  std::vector<Preset> presets;
  auto stored = storedBeautifyPresets<Style>();
  if (!stored) return presets;
  const auto files = Style::ImageFiles::defaultDirectory(defaults_);
  for (auto& preset : *stored) {
    app_settings_detail::attachImage(preset.style, files, preset.imageFile);
    if (preset.style.isValid()) presets.push_back(Preset{std::move(preset.name), std::move(preset.style)});
  }
  return presets;
}

template <BeautifyPresetDocument Preset>
void AppSettings::setBeautifyPresets(std::span<const Preset> presets) {
  using Style = std::remove_cvref_t<decltype(std::declval<Preset>().style)>;
  const auto files = Style::ImageFiles::defaultDirectory(defaults_);
  std::optional<nlohmann::json> document = nlohmann::json::array();
  try {
    for (const Preset& preset : presets.first(std::min(presets.size(), presetLimit))) {
      auto [stripped, name] = app_settings_detail::detachImage(preset.style, files);
      nlohmann::json stored{{"name", QString(preset.name).toStdString()}, {"style", stripped.toJson()}};
      if (name) stored["imageFile"] = name->toStdString();
      document->push_back(std::move(stored));
    }
  } catch (const nlohmann::json::exception&) {
    document.reset();
  }
  setJson(QStringLiteral("BeautifyPresets"), document, true);
  removeUnreferencedBeautifyImages<Style>(files);
}

template <ShortcutAction A>
std::optional<ShortcutComboOf<A>> AppSettings::shortcut(A action) const {
  using Combo = ShortcutComboOf<A>;
  const auto stored = storedShortcut(rawValue(action));
  if (!stored) return defaultShortcut(action);
  if (!stored->combo) return std::nullopt;
  Combo combo{stored->combo->first, stored->combo->second};
  if (combo.isRegistrable()) return combo;
  return defaultShortcut(action);
}

template <ShortcutAction A>
void AppSettings::setShortcut(const std::optional<ShortcutComboOf<A>>& combo, A action, bool notify) {
  StoredShortcut stored;
  if (combo) stored.combo = std::pair<std::uint32_t, std::uint32_t>(combo->keyCode, combo->modifiers);
  storeShortcut(rawValue(action), stored, notify);
}

template <ShortcutAction A>
void AppSettings::resetShortcuts() {
  for (A action : allCases<A>()) set(std::nullopt, shortcutKeyName(rawValue(action)), false);
  postChange();
}

}  // namespace pictavo

Q_DECLARE_METATYPE(pictavo::AppSettings*)
