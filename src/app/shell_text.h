#pragma once

#include <QString>

namespace pictavo {

// A shell text without arguments: its translation from the interface's table (English as key), cut at a
// trailing " [note]". Texts with arguments go through `L10n::localized` with their printf-style key.
QString shellText(const char* english);

}  // namespace pictavo
