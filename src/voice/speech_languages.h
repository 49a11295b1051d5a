#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace pictavo::SonioxConfig {

// The speech service's configuration message: compact JSON with sorted keys for 16 kHz mono 16-bit audio.
// None when it cannot be encoded.
std::optional<QByteArray> data(const QString& model, const QStringList& languages);

// The service's language codes for locale or language identifiers, each once, in order; unknown ones left out.
QStringList languageHints(const QStringList& identifiers);
// At most four codes from the preferred languages and the interface language, English always a candidate.
QStringList languageList(const QStringList& preferred, const QString& appLanguage);
QStringList preferredLanguages();

bool isTraditionalChinese(const QString& identifier);
bool prefersTraditionalChinese();
bool containsHan(const QString& text);
// Simplified Chinese characters become Traditional ones when `traditional`; other text is unchanged.
QString script(const QString& text, bool traditional);

}  // namespace pictavo::SonioxConfig
