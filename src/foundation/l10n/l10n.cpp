#include "foundation/l10n/l10n.h"

#include "platform/defaults/user_defaults.h"
#include "platform/json/json_qt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <array>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>

namespace pictavo {
namespace {

constexpr std::array<SupportedLanguage, 4> languageTable{{
    {"en", "English"},
    {"zh-Hans", "简体中文"},
    {"zh-Hant", "繁體中文"},
    {"ja", "日本語"},
}};

// The user's language choice; not an "Orbeni." key because it is read before anything else starts.
const QString languagesKey = QStringLiteral("Languages");

struct TranslationTable {
  std::shared_mutex mutex;
  QHash<QString, QString> strings;
  bool loaded = false;
};

TranslationTable& translationTable() {
  static TranslationTable table;
  return table;
}

std::optional<QString> supportedPrefix(const QString& identifier) {
  for (const auto& language : languageTable) {
    if (identifier.startsWith(QLatin1StringView(language.code))) return QString::fromUtf8(language.code);
  }
  return std::nullopt;
}

QHash<QString, QString> loadTable(const QString& language) {
  QHash<QString, QString> strings;
  if (language == QLatin1StringView("en")) return strings;
  for (const QString& folder : L10n::translationFolders()) {
    QFile file(QDir(folder).filePath(language + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const json::Json document = json::parse(file.readAll().toStdString());
    if (!document.is_object()) continue;
    for (const auto& [key, value] : document.items()) {
      if (value.is_string()) {
        strings.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
      }
    }
    break;
  }
  return strings;
}

std::optional<QString> translation(const QString& key) {
  TranslationTable& table = translationTable();
  {
    std::shared_lock lock(table.mutex);
    if (table.loaded) {
      const auto found = table.strings.constFind(key);
      return found == table.strings.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
  }
  QHash<QString, QString> loaded = loadTable(L10n::appLanguage());
  std::unique_lock lock(table.mutex);
  if (!table.loaded) {
    table.strings = std::move(loaded);
    table.loaded = true;
  }
  const auto found = table.strings.constFind(key);
  return found == table.strings.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

// A printf-style format with typed arguments. Gives nothing when a placeholder is unknown, refers to a missing
// argument or to one of the wrong kind; `used` collects the argument positions the format read.
std::optional<QString> formatTyped(const QString& format, const QList<L10nArgument>& arguments,
                                   std::set<qsizetype>* used) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QString out;
  out.reserve(format.size() + 16);
  qsizetype nextArgument = 0;
  const qsizetype n = format.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = format[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (++i >= n) return std::nullopt;
    if (format[i] == u'%') {
      out += u'%';
      continue;
    }
    // Optional position "N$".
    qsizetype index = -1;
    qsizetype j = i;
    while (j < n && format[j].isDigit()) ++j;
    if (j > i && j < n && format[j] == u'$') {
      bool ok = false;
      index = format.mid(i, j - i).toLongLong(&ok) - 1;
      if (!ok || index < 0) return std::nullopt;
      i = j + 1;
    }
    // Optional precision ".N".
    int precision = -1;
    if (i < n && format[i] == u'.') {
      qsizetype k = i + 1;
      while (k < n && format[k].isDigit()) ++k;
      if (k == i + 1) return std::nullopt;
      precision = format.mid(i + 1, k - i - 1).toInt();
      if (precision > 20) return std::nullopt;
      i = k;
    }
    // Length modifiers carry no meaning for typed arguments.
    while (i < n && (format[i] == u'l' || format[i] == u'q' || format[i] == u'z' || format[i] == u'h')) ++i;
    if (i >= n) return std::nullopt;
    const QChar conversion = format[i];
    if (index < 0) index = nextArgument++;
    if (index >= arguments.size()) return std::nullopt;
    used->insert(index);
    const L10nArgument::Value& value = arguments[index].value();
    if (conversion == u'@') {
      if (precision >= 0) return std::nullopt;
      if (const auto* text = std::get_if<QString>(&value)) {
        out += *text;
      } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        out += QString::number(*integer);
      } else {
        out += QString::number(std::get<double>(value), 'g', 17);
      }
    } else if (conversion == u'd' || conversion == u'i' || conversion == u'u') {
      const auto* integer = std::get_if<std::int64_t>(&value);
      if (!integer || precision >= 0) return std::nullopt;
      out += locale.toString(static_cast<qlonglong>(*integer));
    } else if (conversion == u'f') {
      double number = 0;
      if (const auto* d = std::get_if<double>(&value)) {
        number = *d;
      } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        number = static_cast<double>(*integer);
      } else {
        return std::nullopt;
      }
      // printf's rounding, with the locale's decimal separator.
      char buffer[400];
      std::snprintf(buffer, sizeof buffer, "%.*f", precision < 0 ? 6 : precision, number);
      QString digits = QString::fromLatin1(buffer);
      digits.replace(u'.', locale.decimalPoint());
      out += digits;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

namespace L10n {

QString removingNote(const QString& text) {
  if (!text.endsWith(u']')) return text;
  const qsizetype note = text.lastIndexOf(QStringLiteral(" ["));
  return note < 0 ? text : text.left(note);
}

QString lookup(const QString& key) {
  return removingNote(translation(key).value_or(key));
}

QString notAvailable(const QString& feature) {
  return localized(QStringLiteral("%@: %@"), {lookup(QStringLiteral("Not available yet")), lookup(feature)});
}

QString localized(const QString& key, const QList<L10nArgument>& arguments) {
  const QString looked = lookup(key);
  if (arguments.isEmpty()) return looked;
  const QString english = removingNote(key);
  std::set<qsizetype> usedByEnglish;
  const std::optional<QString> fromEnglish = formatTyped(english, arguments, &usedByEnglish);
  if (looked != english) {
    std::set<qsizetype> usedByTranslation;
    const std::optional<QString> fromTranslation = formatTyped(looked, arguments, &usedByTranslation);
    if (fromTranslation && (!fromEnglish || usedByTranslation == usedByEnglish)) return *fromTranslation;
  }
  return fromEnglish.value_or(english);
}

namespace {

struct LaunchLanguage {
  QString code;
  bool chosen = false;  // by the user, rather than taken from the system's languages
};

struct LaunchLanguageSlot {
  std::mutex mutex;
  std::optional<LaunchLanguage> language;
};

std::optional<QStringList>& systemLanguagesStandIn() {
  static std::optional<QStringList> languages;
  return languages;
}

LaunchLanguageSlot& launchLanguageSlot() {
  static LaunchLanguageSlot slot;
  return slot;
}

LaunchLanguage launchLanguage() {
  LaunchLanguageSlot& slot = launchLanguageSlot();
  std::lock_guard lock(slot.mutex);
  if (!slot.language) {
    slot.language = [] {
      if (auto chosen = languageOverride()) return LaunchLanguage{*chosen, true};
      for (const QString& identifier : preferredLanguages()) {
        if (auto code = supportedPrefix(identifier)) return LaunchLanguage{*code, false};
      }
      return LaunchLanguage{QStringLiteral("en"), false};
    }();
  }
  return *slot.language;
}

}  // namespace

QString appLanguage() { return launchLanguage().code; }

QString interfaceLanguage() {
  const LaunchLanguage launch = launchLanguage();
  if (launch.chosen || launch.code == QLatin1StringView("en")) return launch.code;
  // A system language without installed translations leaves every text in English.
  translation(QString());
  TranslationTable& table = translationTable();
  std::shared_lock lock(table.mutex);
  return table.strings.isEmpty() ? QStringLiteral("en") : launch.code;
}

std::span<const SupportedLanguage> supportedLanguages() { return languageTable; }

bool hasTranslation(const QString& language) {
  if (language == QLatin1StringView("en")) return true;
  for (const QString& folder : translationFolders())
    if (QFileInfo::exists(QDir(folder).filePath(language + QStringLiteral(".json")))) return true;
  return false;
}

std::optional<QString> languageOverride() {
  const auto stored = UserDefaults::standard().value(languagesKey);
  if (!stored) return std::nullopt;
  const auto* list = std::get_if<QStringList>(&*stored);
  if (!list || list->isEmpty()) return std::nullopt;
  return supportedPrefix(list->front());
}

PosixResult<> setLanguageOverride(const std::optional<QString>& code) {
  if (code) return UserDefaults::standard().set(UserDefaults::Value{QStringList{*code}}, languagesKey);
  return UserDefaults::standard().remove(languagesKey);
}

QStringList preferredLanguages() {
  if (const auto& standIn = systemLanguagesStandIn()) return *standIn;
  return QLocale::system().uiLanguages();
}

void setSystemLanguagesForTesting(std::optional<QStringList> languages) {
  systemLanguagesStandIn() = std::move(languages);
}

void resetForTesting() {
  {
    LaunchLanguageSlot& slot = launchLanguageSlot();
    std::lock_guard lock(slot.mutex);
    slot.language.reset();
  }
  TranslationTable& shared = translationTable();
  std::unique_lock lock(shared.mutex);
  shared.strings.clear();
  shared.loaded = false;
}

void setTranslations(QHash<QString, QString> table) {
  TranslationTable& shared = translationTable();
  std::unique_lock lock(shared.mutex);
  shared.strings = std::move(table);
  shared.loaded = true;
}

QStringList translationFolders() {
  QStringList folders;
  if (const QByteArray custom = qgetenv("PICTAVO_TRANSLATIONS"); !custom.isEmpty()) {
    folders << QString::fromLocal8Bit(custom);
  }
  if (QCoreApplication::instance()) {
    const QDir executable(QCoreApplication::applicationDirPath());
    folders << executable.filePath(QStringLiteral("translations"))
            << executable.filePath(QStringLiteral("../share/pictavo/translations"));
  }
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    folders << QDir(data).filePath(QStringLiteral("pictavo/translations"));
  }
  return folders;
}

}  // namespace L10n
}  // namespace pictavo
