#include "recognition/terminal_words.h"

#include <algorithm>

namespace pictavo::TerminalWords {

namespace {

constexpr qsizetype shortestNumber = 8;

bool isHexadecimal(QChar c) { return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')); }

// A Z for a 2 only in a word of lower-case letters: beside capitals it is a letter (a parcel's number).
QChar asDigit(QChar c, bool lowerCase) {
  if (c == QLatin1Char('l') || c == QLatin1Char('I')) return QLatin1Char('1');
  if (c == QLatin1Char('O')) return QLatin1Char('0');
  if (c == QLatin1Char('Z') && lowerCase) return QLatin1Char('2');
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
    const bool lowerCase = std::none_of(read.begin() + start, read.begin() + end,
                                        [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('F'); });
    for (qsizetype i = start; i < end && number; ++i) {
      digits += read[i].isDigit();
      number = isHexadecimal(read[i]) || asDigit(read[i], lowerCase) != read[i];
    }
    if (number && digits * 3 >= length)
      for (qsizetype i = start; i < end; ++i) read[i] = asDigit(read[i], lowerCase);
    start = end + 1;
  }
  return read;
}

}  // namespace pictavo::TerminalWords
