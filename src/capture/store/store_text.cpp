#include "capture/store/store_text.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

QString storeText(const char* english) { return L10n::lookup(QString::fromUtf8(english)); }

}  // namespace pictavo
