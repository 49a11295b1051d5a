#pragma once

#include <QString>

namespace pictavo {

// The localisation lookup as this library needs it: the English text is the key, and a trailing bracketed
// note for translators (" [strength]") is removed. Stands in until the settings layer offers its lookup.
QString localizedText(const QString& key);

}  // namespace pictavo
