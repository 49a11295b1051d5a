#include "app/shell_text.h"

namespace pictavo {

QString shellText(const char* english) {
  QString text = QString::fromUtf8(english);
  if (text.endsWith(QLatin1Char(']'))) {
    const qsizetype note = text.lastIndexOf(QStringLiteral(" ["));
    if (note >= 0) text.truncate(note);
  }
  return text;
}

}  // namespace pictavo
