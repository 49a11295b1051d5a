#pragma once

#include <QString>

namespace pictavo {

// Every user-visible text of the shell passes through here with its English text as key. Until the
// localisation tables exist this answers the English text, cut at a trailing " [note]".
QString shellText(const char* english);

}  // namespace pictavo
