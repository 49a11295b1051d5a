#include "capture/store/store_text.h"

namespace pictavo {

QString storeText(const char* english) { return QString::fromUtf8(english); }

}  // namespace pictavo
