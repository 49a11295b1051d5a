#include "recognition/text_graphemes.h"

#include <QTextBoundaryFinder>

namespace pictavo {

QStringList graphemes(const QString& text) {
  QStringList pieces;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    if (end > start) pieces << text.mid(start, end - start);
    start = end;
  }
  return pieces;
}

bool isWhiteSpace(const QString& character) {
  for (const char32_t c : character.toUcs4())
    if (!QChar::isSpace(c)) return false;
  return !character.isEmpty();
}

qsizetype visibleLength(const QString& text) {
  qsizetype count = 0;
  for (const QString& character : graphemes(text))
    if (!isWhiteSpace(character)) ++count;
  return count;
}

QString trimmingSpacesAndTabs(const QString& text) {
  auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  qsizetype start = 0, end = text.size();
  while (start < end && isBlank(text[start])) ++start;
  while (end > start && isBlank(text[end - 1])) --end;
  return text.mid(start, end - start);
}

}  // namespace pictavo
