#pragma once

#include "foundation/l10n/l10n.h"

#include <QString>

namespace pictavo {

// The editor's localised texts, keyed by their English text.
inline QString editorText(const char* text) { return L10n::localized(QString::fromUtf8(text)); }

}  // namespace pictavo
