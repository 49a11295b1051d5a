#include "app/shell_text.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

QString shellText(const char* english) { return L10n::lookup(QString::fromUtf8(english)); }

}  // namespace pictavo
