#include "annotate/localized_text.h"

namespace pictavo {

QString localizedText(const QString& key) {
  if (key.endsWith(QLatin1Char(']'))) {
    const auto open = key.lastIndexOf(QLatin1String(" ["));
    if (open > 0) return key.left(open);
  }
  return key;
}

}  // namespace pictavo
