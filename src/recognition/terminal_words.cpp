#include "recognition/terminal_words.h"

namespace pictavo::TerminalWords {

namespace {

constexpr qsizetype shortestNumber = 8;

bool isHexadecimal(QChar c) { return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')); }

QChar asDigit(QChar c) {
  if (c == QLatin1Char('l') || c == QLatin1Char('I')) return QLatin1Char('1');
  if (c == QLatin1Char('O')) return QLatin1Char('0');
  return c;
}

}  // namespace

QString withHexadecimalDigits(const QString& line) {
  QString read = line;
  for (qsizetype start = 0; start < read.size();) {
    qsizetype end = start;
    while (end < read.size() && !read[end].isSpace()) ++end;
    const qsizetype length = end - start;
    qsizetype digits = 0;
    bool number = length >= shortestNumber;
    for (qsizetype i = start; i < end && number; ++i) {
      digits += read[i].isDigit();
      number = isHexadecimal(read[i]) || asDigit(read[i]) != read[i];
    }
    if (number && digits * 3 >= length)
      for (qsizetype i = start; i < end; ++i) read[i] = asDigit(read[i]);
    start = end + 1;
  }
  return read;
}

}  // namespace pictavo::TerminalWords
