#include "foundation/settings/app_settings.h"

#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/paths/app_paths.h"

#include <QDir>

#include <cmath>
#include <system_error>

namespace pictavo {
namespace {

// Tools are numbered 0...11; text annotations take font sizes 8...160.
constexpr int toolCount = 12;
constexpr double smallestFontSize = 8;
constexpr double largestFontSize = 160;
// The JSON documents kept in settings values (tool styles, shortcuts) are a few levels deep; the file is outside
// input, so what is read from it is never deeper than anything here walks or copies safely.
json::ParseLimits storedJsonLimits() {
  json::ParseLimits limits;
  limits.depth = 16;
  return limits;
}

const QString& toolStylesKey() {
  static const QString key = QStringLiteral("AnnotationToolStyles");
  return key;
}

std::optional<int> toolNumber(const std::string& name) {
  bool ok = false;
  const int number = QString::fromStdString(name).toInt(&ok);
  return ok ? std::optional<int>(number) : std::nullopt;
}

const SettingKey<QString>& filenameTemplateKey() {
  static const SettingKey<QString> key =
      Setting::nonEmptyText("FilenameTemplate", AppSettings::defaultFilenameTemplate(), 1000);
  return key;
}

const SettingKey<QString>& recordingFilenameTemplateKey() {
  static const SettingKey<QString> key =
      Setting::nonEmptyText("RecordingFilenameTemplate", AppSettings::defaultRecordingFilenameTemplate(), 1000);
  return key;
}

const SettingKey<QStringList>& recentColorsKey() {
  static const SettingKey<QStringList> key =
      Setting::textList("RecentColors", AppSettings::recentColorLimit, ColorCode::isValid);
  return key;
}

const SettingKey<QStringList>& favoriteColorsKey() {
  static const SettingKey<QStringList> key =
      Setting::textList("FavoriteColors", AppSettings::favoriteColorLimit, ColorCode::isValid);
  return key;
}

const SettingKey<QuickOverlaySize>& overlaySizeKey() {
  static const SettingKey<QuickOverlaySize> key =
      Setting::enumeration("OverlaySize", QuickOverlaySize::standard);
  return key;
}

}  // namespace

const QString& AppSettings::didChangeNotification() {
  static const QString name = QStringLiteral("Orbeni.SettingsChanged");
  return name;
}

const QString& AppSettings::defaultFilenameTemplate() {
  static const QString value = QStringLiteral("Pictavo {date} {time} {app}");
  return value;
}

QString AppSettings::defaultRecordingFilenameTemplate() {
  return L10n::localized(QStringLiteral("Pictavo Recording %@"), {QStringLiteral("{date} {time} {app}")});
}

AppSettings& AppSettings::shared() {
  static AppSettings settings(UserDefaults::standard());
  return settings;
}

AppSettings::AppSettings(UserDefaults& defaults, NotificationCenter& center) : defaults_(defaults), center_(center) {}

std::optional<AppSettings::Value> AppSettings::stored(const QString& name) const {
  return defaults_.value(fullKey(name));
}

bool AppSettings::set(const std::optional<Value>& value, const QString& name, bool notify) {
  const auto written = defaults_.set(value, fullKey(name));
  if (!written) {
    const PlatformError error = toPlatformError(written.error());
    if (MainQueue::isMainThread()) CaptureUI::present(error);
    else MainQueue::async([error] { CaptureUI::present(error); });
  }
  if (notify || !written) postChange();
  return bool(written);
}

void AppSettings::postChange() {
  center_.post(didChangeNotification(), QVariant::fromValue(this));
}

bool AppSettings::bool_(const QString& name, bool default_) const {
  const auto value = stored(name);
  if (!value) return default_;
  return SettingReadRules::boolean(*value).value_or(default_);
}

int AppSettings::index(const QString& name, int max) const {
  const auto value = stored(name);
  if (!value) return 0;
  return static_cast<int>(SettingReadRules::boundedIndex(*value, max).value_or(0));
}

#define PICTAVO_BOOL_SETTING(GETTER, SETTER)                                             \
  bool AppSettings::GETTER() const { return value(AppSettingsKeys::GETTER); }            \
  void AppSettings::SETTER(bool newValue) { setValue(AppSettingsKeys::GETTER, newValue); }

PICTAVO_BOOL_SETTING(sendsUsageStatistics, setSendsUsageStatistics)
PICTAVO_BOOL_SETTING(sendsCrashReports, setSendsCrashReports)
PICTAVO_BOOL_SETTING(copyAfterCapture, setCopyAfterCapture)
PICTAVO_BOOL_SETTING(showQuickOverlay, setShowQuickOverlay)
PICTAVO_BOOL_SETTING(saveAfterCapture, setSaveAfterCapture)
PICTAVO_BOOL_SETTING(openEditorAfterCapture, setOpenEditorAfterCapture)
PICTAVO_BOOL_SETTING(showCursor, setShowCursor)
PICTAVO_BOOL_SETTING(showCaptureHints, setShowCaptureHints)
PICTAVO_BOOL_SETTING(freezeScreen, setFreezeScreen)
PICTAVO_BOOL_SETTING(saveFullResolution, setSaveFullResolution)
PICTAVO_BOOL_SETTING(convertToSRGB, setConvertToSRGB)
PICTAVO_BOOL_SETTING(recordingShowsQuickOverlay, setRecordingShowsQuickOverlay)
PICTAVO_BOOL_SETTING(recordingSavesToFolder, setRecordingSavesToFolder)
PICTAVO_BOOL_SETTING(recordingCopiesToClipboard, setRecordingCopiesToClipboard)
PICTAVO_BOOL_SETTING(recordingOpensEditor, setRecordingOpensEditor)
PICTAVO_BOOL_SETTING(highlighterSnapsToText, setHighlighterSnapsToText)
PICTAVO_BOOL_SETTING(speakAfterEachShape, setSpeakAfterEachShape)
PICTAVO_BOOL_SETTING(autoApplyBeautify, setAutoApplyBeautify)
PICTAVO_BOOL_SETTING(autoApplyBeautifyWindowsOnly, setAutoApplyBeautifyWindowsOnly)
PICTAVO_BOOL_SETTING(allowURLAutomation, setAllowURLAutomation)
PICTAVO_BOOL_SETTING(confirmUnattendedURLActions, setConfirmUnattendedURLActions)
PICTAVO_BOOL_SETTING(allowMCP, setAllowMCP)
PICTAVO_BOOL_SETTING(allowMCPRecording, setAllowMCPRecording)
PICTAVO_BOOL_SETTING(onboardingCompleted, setOnboardingCompleted)

#undef PICTAVO_BOOL_SETTING

OverlayCorner AppSettings::overlayCorner() const { return value(AppSettingsKeys::overlayCorner); }
void AppSettings::setOverlayCorner(OverlayCorner newValue) { setValue(AppSettingsKeys::overlayCorner, newValue); }
QuickOverlaySize AppSettings::overlaySize() const { return value(overlaySizeKey()); }
void AppSettings::setOverlaySize(QuickOverlaySize newValue) { setValue(overlaySizeKey(), newValue); }
double AppSettings::overlayAutoHide() const { return value(AppSettingsKeys::overlayAutoHide); }
void AppSettings::setOverlayAutoHide(double newValue) { setValue(AppSettingsKeys::overlayAutoHide, newValue); }
ImageFormat AppSettings::imageFormat() const { return value(AppSettingsKeys::imageFormat); }
void AppSettings::setImageFormat(ImageFormat newValue) { setValue(AppSettingsKeys::imageFormat, newValue); }

std::filesystem::path AppSettings::saveFolder() const {
  if (const auto text = value(AppSettingsKeys::saveFolder)) {
    if (auto folder = storedFolder(*text)) return *folder;
  }
  return defaultSaveFolder(AppPaths::pictures());
}

std::filesystem::path AppSettings::recordingFolder() const {
  if (const auto text = value(AppSettingsKeys::recordingFolder)) {
    if (auto folder = storedFolder(*text)) return *folder;
  }
  return defaultSaveFolder(AppPaths::movies());
}

void AppSettings::setRecordingFolder(const std::filesystem::path& folder) {
  setValue(AppSettingsKeys::recordingFolder, std::optional<QString>(QString::fromStdString(folder.string())));
}

std::optional<std::filesystem::path> AppSettings::storedFolder(QString text) {
  if (text == u'~' || text.startsWith(QStringLiteral("~/"))) {
    text = QString::fromStdString(AppPaths::home().string()) + text.mid(1);
  }
  if (text.startsWith(u'/') && !text.contains(QChar(0))) return std::filesystem::path(text.toStdString());
  return std::nullopt;
}

void AppSettings::setSaveFolder(const std::filesystem::path& folder) {
  setValue(AppSettingsKeys::saveFolder, std::optional<QString>(QString::fromStdString(folder.string())));
}

std::filesystem::path AppSettings::defaultSaveFolder(const std::filesystem::path& base) {
  const std::filesystem::path candidate = base / "Orbeni";
  std::error_code error;
  if (std::filesystem::is_directory(candidate, error)) return candidate;
  return base / "Pictavo";
}

QString AppSettings::filenameTemplate() const { return value(filenameTemplateKey()); }
void AppSettings::setFilenameTemplate(const QString& newValue) { setValue(filenameTemplateKey(), newValue); }
QString AppSettings::recordingFilenameTemplate() const { return value(recordingFilenameTemplateKey()); }
void AppSettings::setRecordingFilenameTemplate(const QString& newValue) {
  setValue(recordingFilenameTemplateKey(), newValue);
}

int AppSettings::annotationColorIndex() const {
  return index(QStringLiteral("AnnotationColor"), static_cast<int>(Theme::annotationPalette().size()) - 1);
}

void AppSettings::setAnnotationColorIndex(int newValue) {
  clearToolStyleFields({"color"});
  set(Value{std::int64_t{newValue}}, QStringLiteral("AnnotationColor"), true);
}

QColor AppSettings::annotationColor() const {
  return Theme::annotationPalette()[static_cast<std::size_t>(annotationColorIndex())].color;
}

int AppSettings::retentionDays() const { return value(AppSettingsKeys::retentionDays); }
void AppSettings::setRetentionDays(int newValue) {
  setValue(AppSettingsKeys::retentionDays, newValue < 1 ? 0 : newValue);
}

QStringList AppSettings::mcpKnownClients() const { return value(AppSettingsKeys::mcpKnownClients); }
void AppSettings::setMcpKnownClients(const QStringList& newValue) {
  setValue(AppSettingsKeys::mcpKnownClients, newValue);
}

QStringList AppSettings::recentColors() const { return value(recentColorsKey()); }
void AppSettings::setRecentColors(const QStringList& newValue) { setValue(recentColorsKey(), newValue); }

void AppSettings::addRecentColor(const QString& hex) {
  QStringList list{hex};
  for (const QString& entry : recentColors()) {
    if (entry != hex) list.push_back(entry);
  }
  setRecentColors(list);
}

QStringList AppSettings::favoriteColors() const { return value(favoriteColorsKey()); }
void AppSettings::setFavoriteColors(const QStringList& newValue) { setValue(favoriteColorsKey(), newValue); }

int AppSettings::colorFormat() const { return value(AppSettingsKeys::colorFormat); }
void AppSettings::setColorFormat(int newValue) {
  setValue(AppSettingsKeys::colorFormat, ((newValue % 3) + 3) % 3);
}

nlohmann::json AppSettings::annotationToolStylesJson() const {
  nlohmann::json cleaned = nlohmann::json::object();
  const auto storedValue = stored(toolStylesKey());
  const auto bytes = storedValue ? SettingReadRules::data(*storedValue) : std::nullopt;
  if (!bytes) return cleaned;
  const auto document = json::parse(std::string_view(bytes->constData(), bytes->size()), storedJsonLimits());
  if (!document || !document->is_object()) return cleaned;
  for (const auto& [name, style] : document->items()) {
    const auto number = toolNumber(name);
    // A member that is not a tool number or not an object makes the whole document undecodable.
    if (!number || !style.is_object()) return nlohmann::json::object();
    if (*number < 0 || *number >= toolCount) continue;
    nlohmann::json clean = style;
    if (const auto color = clean.find("color"); color != clean.end() && color->is_string() &&
                                                !ColorCode::isValid(QString::fromStdString(color->get<std::string>()))) {
      clean.erase("color");
    }
    if (const auto size = clean.find("fontSize"); size != clean.end() && size->is_number()) {
      const double points = size->get<double>();
      if (!std::isfinite(points) || points < smallestFontSize || points > largestFontSize) clean.erase("fontSize");
    }
    cleaned[std::to_string(*number)] = std::move(clean);
  }
  return cleaned;
}

void AppSettings::setAnnotationToolStylesJson(const nlohmann::json& styles) {
  if (!styles.is_object() || styles.empty()) {
    set(std::nullopt, toolStylesKey(), false);
    return;
  }
  try {
    set(Value{QByteArray::fromStdString(json::dump(styles))}, toolStylesKey(), false);
  } catch (const nlohmann::json::exception&) {
    set(std::nullopt, toolStylesKey(), false);
  }
}

void AppSettings::clearToolStyleFields(std::initializer_list<const char*> members) {
  nlohmann::json styles = annotationToolStylesJson();
  for (auto& [name, style] : styles.items()) {
    for (const char* member : members) style.erase(member);
  }
  setAnnotationToolStylesJson(styles);
}

int AppSettings::annotationSizeRawValue() const {
  const auto storedValue = stored(QStringLiteral("AnnotationSize"));
  const auto raw = storedValue ? SettingReadRules::integer(*storedValue) : std::nullopt;
  return raw && *raw >= 0 && *raw <= 2 ? static_cast<int>(*raw) : 1;
}

void AppSettings::setAnnotationSizeRawValue(int rawValue) {
  clearToolStyleFields({"size", "fontSize"});
  set(Value{std::int64_t{rawValue}}, QStringLiteral("AnnotationSize"), true);
}

std::optional<nlohmann::json> AppSettings::storedJson(const QString& name) const {
  const auto storedValue = stored(name);
  const auto bytes = storedValue ? SettingReadRules::data(*storedValue) : std::nullopt;
  if (!bytes) return std::nullopt;
  auto document = json::parse(std::string_view(bytes->constData(), bytes->size()), storedJsonLimits());
  if (!document) return std::nullopt;
  return std::move(*document);
}

void AppSettings::setJson(const QString& name, const std::optional<nlohmann::json>& document, bool notify) {
  std::optional<Value> value;
  if (document) {
    try {
      value = Value{QByteArray::fromStdString(json::dump(*document))};
    } catch (const nlohmann::json::exception&) {
      value.reset();
    }
  }
  set(value, name, notify);
}

std::optional<AppSettings::StoredShortcut> AppSettings::storedShortcut(const QString& actionRawValue) const {
  const auto document = storedJson(shortcutKeyName(actionRawValue));
  if (!document || !document->is_object()) return std::nullopt;
  const auto combo = document->find("combo");
  if (combo == document->end() || combo->is_null()) return StoredShortcut{};
  if (!combo->is_object()) return std::nullopt;
  const auto member = [&](const char* name) -> std::optional<std::uint32_t> {
    const auto found = combo->find(name);
    if (found == combo->end()) return std::nullopt;
    if (found->is_number_unsigned()) {
      const auto number = found->get<std::uint64_t>();
      if (number <= UINT32_MAX) return static_cast<std::uint32_t>(number);
    } else if (found->is_number_integer()) {
      const auto number = found->get<std::int64_t>();
      if (number >= 0 && number <= INT64_C(0xFFFFFFFF)) return static_cast<std::uint32_t>(number);
    } else if (found->is_number_float()) {
      const double number = found->get<double>();
      if (number >= 0 && number <= 4294967295.0 && std::trunc(number) == number) {
        return static_cast<std::uint32_t>(number);
      }
    }
    return std::nullopt;
  };
  const auto keyCode = member("keyCode");
  const auto modifiers = member("modifiers");
  if (!keyCode || !modifiers) return std::nullopt;
  return StoredShortcut{std::pair(*keyCode, *modifiers)};
}

void AppSettings::storeShortcut(const QString& actionRawValue, const StoredShortcut& shortcut, bool notify) {
  nlohmann::json document = nlohmann::json::object();
  if (shortcut.combo) {
    document["combo"] = {{"keyCode", shortcut.combo->first}, {"modifiers", shortcut.combo->second}};
  }
  setJson(shortcutKeyName(actionRawValue), document, notify);
}

}  // namespace pictavo
