#pragma once

#include "platform/files/file_ops.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace pictavo {

// One argument of a localised format: a text, an integer or a floating-point number. Typed, so that a
// translation can never make a format read something it was not given.
class L10nArgument {
 public:
  using Value = std::variant<QString, std::int64_t, double>;

  L10nArgument(const QString& text) : value_(text) {}
  L10nArgument(const char* text) : value_(QString::fromUtf8(text)) {}
  L10nArgument(int number) : value_(std::int64_t{number}) {}
  L10nArgument(long number) : value_(std::int64_t{number}) {}
  L10nArgument(long long number) : value_(std::int64_t{number}) {}
  L10nArgument(unsigned number) : value_(std::int64_t{number}) {}
  L10nArgument(double number) : value_(number) {}

  const Value& value() const { return value_; }

 private:
  Value value_;
};

struct SupportedLanguage {
  const char* code;
  const char* nativeName;
};

// Every text the user sees goes through here. The English text is the key; a trailing note for translators
// (" [compression]") is removed before the text is shown.
namespace L10n {

// The text to show for `key`, with `arguments` filled in (printf-style "%@", "%d", "%ld", "%.2f", "%%" and
// their positional forms "%1$@"), numbers written in the user's locale. A translation whose placeholders do
// not fit the arguments falls back to the English key.
QString localized(const QString& key, const QList<L10nArgument>& arguments = {});

// "Not available yet: " and the feature, both localised: a one-line text (an error's sentence) for a feature that
// is not built.
QString notAvailable(const QString& feature);

// The translation of `key` (or the key itself) with a trailing disambiguation note removed; no formatting.
QString lookup(const QString& key);

// The language the interface runs in, chosen once per launch: the user's choice, else the first system
// language that the application is translated into, else "en".
QString appLanguage();
// The language the interface's texts appear in: the launch language when the user chose it or translations into
// it are installed, else "en". Texts written by other means (relative times) follow it, so they never speak a
// system language the rest of the interface does not.
QString interfaceLanguage();

std::span<const SupportedLanguage> supportedLanguages();
// Whether the interface can appear in `language` (a code of supportedLanguages()): English always, another
// language when a translation table for it is installed in one of translationFolders().
bool hasTranslation(const QString& language);

// The user's chosen interface language (a code of supportedLanguages()), or none for the system language.
std::optional<QString> languageOverride();
// Stores or removes the choice; it applies at the next launch. When the settings file cannot be written, the
// choice stays as it was and the error says why.
PosixResult<> setLanguageOverride(const std::optional<QString>& code);

// The user's preferred language identifiers in order (the input of the recognition language choice).
QStringList preferredLanguages();

// Removes a trailing " [note]" from a text.
QString removingNote(const QString& text);

// Forgets the launch language and the table read for it, so the next text chooses again (tests).
void resetForTesting();

// Stands in for the system's languages until given nothing again (tests): Qt reads them once a process, so a
// test's changed environment would outlive the test.
void setSystemLanguagesForTesting(std::optional<QStringList> languages);

// Replaces the translation table in use (tests, and the loader at start-up). An empty table shows English.
void setTranslations(QHash<QString, QString> table);

// Where translation tables are looked for: "<language>.json" files holding one object of English key to text.
QStringList translationFolders();

}  // namespace L10n
}  // namespace pictavo
