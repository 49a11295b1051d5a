#include "captions/caption_text.h"

#include "media/scene/video_time_map.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace pictavo {

namespace {

constexpr std::array<char32_t, 25> noSpaceBeforeSet{U',', U'.', U'!', U'?', U';', U':', U'%', U')', U']',
                                                    U'}', 0x2026, 0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01,
                                                    0xFF1F, 0xFF1B, 0xFF1A, 0xFF09, 0x300D, 0x300F, 0x3011,
                                                    0x201D, 0x2019};
constexpr std::array<char32_t, 11> noSpaceAfterSet{U'(', U'[', U'{', 0xFF08, 0x300C, 0x300E,
                                                   0x3010, 0x201C, 0x2018, 0x00BF, 0x00A1};
constexpr std::array<char32_t, 8> sentenceEndSet{U'.', U'!', U'?', 0x2026, 0x3002, 0xFF01, 0xFF1F, 0xFF0E};
constexpr std::array<char32_t, 9> clauseEndSet{U',', U';', U':', 0x2014, 0x2013, 0x3001, 0xFF0C, 0xFF1B, 0xFF1A};
constexpr std::array<char32_t, 9> closerSet{U'"', U'\'', U')', U']', 0x201D, 0x2019, 0x300D, 0x300F, 0xFF09};

std::span<const char32_t> members(CaptionText::CharacterClass characterClass) {
  using C = CaptionText::CharacterClass;
  switch (characterClass) {
    case C::noSpaceBefore: return noSpaceBeforeSet;
    case C::noSpaceAfter: return noSpaceAfterSet;
    case C::sentenceEnds: return sentenceEndSet;
    case C::clauseEnds: return clauseEndSet;
    case C::closers: break;
  }
  return closerSet;
}

char32_t firstScalar(QStringView text) {
  if (text.isEmpty()) return 0;
  return text.size() > 1 && QChar::isHighSurrogate(text[0].unicode()) && QChar::isLowSurrogate(text[1].unicode())
             ? QChar::surrogateToUcs4(text[0], text[1])
             : text[0].unicode();
}

// Unicode white space other than line breaks: what a row's ends are trimmed of.
bool isHorizontalSpace(char32_t scalar) {
  return CaptionText::isWhiteSpace(scalar) && !CaptionText::isLineBreak(scalar);
}

template <typename Predicate>
QStringList splitAt(QStringView text, Predicate separator) {
  QStringList pieces;
  QString current;
  for (char32_t scalar : text.toUcs4()) {
    if (separator(scalar)) {
      if (!current.isEmpty()) pieces << current;
      current.clear();
    } else {
      current += QString::fromUcs4(&scalar, 1);
    }
  }
  if (!current.isEmpty()) pieces << current;
  return pieces;
}

QString trimmedOfHorizontalSpace(const QString& text) {
  const QList<uint> scalars = text.toUcs4();
  qsizetype first = 0, last = scalars.size();
  while (first < last && isHorizontalSpace(scalars[first])) ++first;
  while (last > first && isHorizontalSpace(scalars[last - 1])) --last;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + first, last - first);
}

// Every scalar punctuation (P) or a symbol (S).
bool isMarkPiece(const QString& piece) {
  const QList<uint> scalars = piece.toUcs4();
  return std::ranges::all_of(scalars, [](uint c) { return (U_GET_GC_MASK(c) & (U_GC_P_MASK | U_GC_S_MASK)) != 0; });
}

bool allIn(const QStringList& characters, auto predicate) { return std::ranges::all_of(characters, predicate); }

}  // namespace

namespace CaptionText {

namespace {

// One iterator a thread: making one costs far more than splitting a row. Nothing when ICU has none.
icu::BreakIterator* characterBreaks(QStringView text, icu::UnicodeString& unicode) {
  thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_FAILURE(status) ? nullptr : std::move(made);
  }();
  if (!breaks) return nullptr;
  unicode.setTo(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
  breaks->setText(unicode);
  return breaks.get();
}

// The first or the last character of a text that is not empty.
QString edgeCharacter(QStringView text, bool last) {
  icu::UnicodeString unicode;
  icu::BreakIterator* breaks = characterBreaks(text, unicode);
  if (!breaks) return (last ? text.last(1) : text.first(1)).toString();
  if (last) {
    const int32_t end = breaks->last(), start = breaks->previous();
    return text.mid(start, end - start).toString();
  }
  const int32_t start = breaks->first(), end = breaks->next();
  return text.mid(start, end - start).toString();
}

}  // namespace

QStringList characters(QStringView text) {
  QStringList out;
  if (text.isEmpty()) return out;
  icu::UnicodeString unicode;
  icu::BreakIterator* breaks = characterBreaks(text, unicode);
  if (!breaks) {
    for (QChar c : text) out << QString(c);
    return out;
  }
  for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
       start = end, end = breaks->next())
    out << text.mid(start, end - start).toString();
  return out;
}

bool isIn(QStringView character, CharacterClass characterClass) {
  const char32_t scalar = firstScalar(character);
  if (character.size() != (scalar > 0xFFFF ? 2 : 1)) return false;
  return std::ranges::find(members(characterClass), scalar) != members(characterClass).end();
}

bool isWide(QStringView character) {
  static constexpr std::array<std::pair<char32_t, char32_t>, 11> ranges{{{0x1100, 0x115F},
                                                                         {0x2E80, 0x303E},
                                                                         {0x3041, 0x4DBF},
                                                                         {0x4E00, 0x9FFF},
                                                                         {0xA960, 0xA97F},
                                                                         {0xAC00, 0xD7A3},
                                                                         {0xF900, 0xFAFF},
                                                                         {0xFE30, 0xFE4F},
                                                                         {0xFF00, 0xFF60},
                                                                         {0xFFE0, 0xFFE6},
                                                                         {0x20000, 0x3FFFD}}};
  const char32_t scalar = firstScalar(character);
  return std::ranges::any_of(ranges, [scalar](auto r) { return scalar >= r.first && scalar <= r.second; });
}

bool isWhiteSpace(char32_t scalar) { return u_isUWhiteSpace(UChar32(scalar)); }

bool isLineBreak(char32_t scalar) {
  return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

QString joined(const QStringList& elements) {
  QString result = elements.isEmpty() ? QString() : elements.first();
  for (qsizetype i = 1; i < elements.size(); ++i) {
    const QString& next = elements[i];
    if (result.isEmpty() || next.isEmpty()) {
      result += next;
      continue;
    }
    // Only the ends are looked at: splitting all that was joined so far into characters, row by row, made a long
    // line cost time in the square of its length. No character runs longer than the part looked at.
    constexpr qsizetype edge = 256;
    const QString a = edgeCharacter(QStringView(result).last(std::min(result.size(), edge)), true);
    const QString b = edgeCharacter(QStringView(next).first(std::min(next.size(), edge)), false);
    if (!isIn(b, CharacterClass::noSpaceBefore) && !isIn(a, CharacterClass::noSpaceAfter) &&
        !(isWide(a) && isWide(b)))
      result += u' ';
    result += next;
  }
  return result;
}

bool ends(QStringView text, CharacterClass characterClass) {
  const QStringList all = characters(text);
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (!isIn(*it, CharacterClass::closers)) return isIn(*it, characterClass);
  return false;
}

QStringList tokens(QStringView text) {
  QStringList out;
  for (const QString& piece : splitAt(text, isWhiteSpace)) {
    const qsizetype before = out.size();
    QString current;
    for (const QString& c : characters(piece)) {
      if (isIn(c, CharacterClass::noSpaceBefore) && current.isEmpty() && out.size() > before) {
        out.last() += c;
      } else if (!isWide(c)) {
        current += c;
      } else {
        if (!current.isEmpty()) out << std::exchange(current, QString());
        out << c;
      }
    }
    if (!current.isEmpty()) out << current;
  }
  return out;
}

std::vector<CaptionWord> splitWords(const std::vector<CaptionWord>& raw) {
  std::vector<CaptionWord> clean;
  QString prefix;
  for (const CaptionWord& word : raw) {
    if (!std::isfinite(word.start) || !std::isfinite(word.end)) continue;
    const QStringList pieces = splitAt(word.text, isWhiteSpace);
    if (pieces.isEmpty()) continue;
    const double s = word.start >= 0 ? word.start : 0;
    const double e = word.end >= s ? word.end : s;
    std::vector<double> weights;
    double total = 0;
    for (const QString& piece : pieces) total += weights.emplace_back(std::max<qsizetype>(characters(piece).size(), 1));
    double t = s;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      const QString& piece = pieces[i];
      const double from = t;
      t += weights[i] * (e - s) / total;
      if (!isMarkPiece(piece)) {
        clean.push_back({std::exchange(prefix, QString()) + piece, from, t, word.confidence});
        continue;
      }
      const QStringList marks = characters(piece);
      if (allIn(marks, [](const QString& c) { return isIn(c, CharacterClass::noSpaceAfter); }))
        prefix += piece;
      else if (!clean.empty())
        clean.back().text += piece;
      else if (allIn(marks, [](const QString& c) { return c == u"\"" || c == u"'"; }))
        prefix += piece;
    }
  }
  std::ranges::stable_sort(clean, {}, &CaptionWord::start);
  return clean;
}

namespace {

// The overlaps of [s, e] with the parts played at rate 1, in playing order.
std::vector<std::pair<double, double>> normalSpeedOverlaps(double s, double e, const VideoTimeMap& map) {
  std::vector<std::pair<double, double>> overlaps;
  const std::size_t count = std::min(map.parts.size(), map.rates.size());
  for (std::size_t j = 0; j < count; ++j) {
    if (map.rates[j] != 1.0) continue;
    const double lower = std::max(s, map.parts[j].lower), upper = std::min(e, map.parts[j].upper);
    if (upper > lower) overlaps.emplace_back(lower, upper);
  }
  return overlaps;
}

bool keepsOverlaps(const std::vector<std::pair<double, double>>& overlaps) {
  double total = 0;
  for (auto [lower, upper] : overlaps) total += upper - lower;
  return !overlaps.empty() && total >= 0.2;
}

}  // namespace

std::vector<CaptionLine> retime(const std::vector<CaptionLine>& lines, const VideoTimeMap& map) {
  std::vector<CaptionLine> kept;
  for (const CaptionLine& line : lines) {
    const auto overlaps = normalSpeedOverlaps(line.start, line.end, map);
    if (!keepsOverlaps(overlaps)) continue;
    CaptionLine moved = line;
    moved.start = map.outputTime(overlaps.front().first);
    moved.end = map.outputTime(overlaps.back().second);
    kept.push_back(std::move(moved));
  }
  return kept;
}

bool keeps(const CaptionLine& line, const VideoTimeMap& map) {
  return keepsOverlaps(normalSpeedOverlaps(line.start, line.end, map));
}

QStringList cleanRows(const QStringList& rows) {
  QStringList out;
  for (const QString& row : rows)
    for (const QString& piece : splitAt(row, isLineBreak)) {
      if (QString trimmed = trimmedOfHorizontalSpace(piece); !trimmed.isEmpty()) out << trimmed;
      if (out.size() == mostRows) return out;
    }
  return out;
}

Milliseconds milliseconds(double start, double end) {
  const auto whole = [](double seconds) { return std::llround(std::max(seconds, 0.0) * 1000); };
  const long long s = whole(start);
  return {s, std::max(whole(end), s + 1)};
}

QString timestamp(long long t, QStringView separator) {
  return QStringLiteral("%1:%2:%3%4%5")
      .arg(t / 3'600'000, 2, 10, QLatin1Char('0'))
      .arg((t / 60'000) % 60, 2, 10, QLatin1Char('0'))
      .arg((t / 1000) % 60, 2, 10, QLatin1Char('0'))
      .arg(separator)
      .arg(t % 1000, 3, 10, QLatin1Char('0'));
}

namespace {

QString cue(const CaptionLine& line, QStringView separator, const QStringList& rows) {
  const auto [start, end] = milliseconds(line.start, line.end);
  return timestamp(start, separator) + QStringLiteral(" --> ") + timestamp(end, separator) + u'\n' + rows.join(u'\n') +
         QStringLiteral("\n\n");
}

}  // namespace

QString srt(const std::vector<CaptionLine>& lines) {
  QString text;
  int number = 0;
  for (const CaptionLine& line : lines) {
    const QStringList rows = cleanRows(line.rows);
    if (rows.isEmpty()) continue;
    text += QString::number(++number) + u'\n' + cue(line, u",", rows);
  }
  return text;
}

QString webVTT(const std::vector<CaptionLine>& lines) {
  QString text = QStringLiteral("WEBVTT\n\n");
  for (const CaptionLine& line : lines) {
    QStringList rows = cleanRows(line.rows);
    for (QString& row : rows)
      row.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    if (!rows.isEmpty()) text += cue(line, u".", rows);
  }
  return text;
}

}  // namespace CaptionText

QString CaptionLine::text() const { return CaptionText::joined(rows); }

}  // namespace pictavo
