#pragma once

#include "captions/caption_line.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace pictavo {

struct VideoTimeMap;

// The caption text rules: character classes, joining, tokens, word clean-up, re-timing and subtitle text.
// Texts are walked as user-perceived characters (grapheme clusters). Pure functions, callable from any thread.
namespace CaptionText {

enum class CharacterClass { noSpaceBefore, noSpaceAfter, sentenceEnds, clauseEnds, closers };

// The grapheme clusters of a text.
QStringList characters(QStringView text);
// Whether a character (one grapheme cluster) is a member of the class.
bool isIn(QStringView character, CharacterClass characterClass);
// By the character's first scalar: Chinese, Japanese and Korean characters and fullwidth forms.
bool isWide(QStringView character);
// Unicode white space, line breaks included.
bool isWhiteSpace(char32_t scalar);
bool isLineBreak(char32_t scalar);

// Puts words or rows back together: a space between two elements unless punctuation or two wide characters
// meet at the seam.
QString joined(const QStringList& elements);
// Whether the last character that is not a closer belongs to the class.
bool ends(QStringView text, CharacterClass characterClass);
// The tokens of a text typed by the user: its words, each wide character on its own.
QStringList tokens(QStringView text);
// Raw timed segments from a speech engine as single words with a share of the segment's time, punctuation
// attached to its word; sorted by start.
std::vector<CaptionWord> splitWords(const std::vector<CaptionWord>& raw);

// The lines an edited video keeps, with output times: at least 0.2 s of a line must lie in parts played at
// rate 1.
std::vector<CaptionLine> retime(const std::vector<CaptionLine>& lines, const VideoTimeMap& map);
// Whether the edited video keeps a line, by the same rule.
bool keeps(const CaptionLine& line, const VideoTimeMap& map);

// The most rows a caption line holds: more would not fit a frame, and a pasted page would be drawn whole.
inline constexpr int mostRows = 6;

// Subtitle text.
// Rows split at line breaks and trimmed, empty ones dropped, at most `mostRows` of them.
QStringList cleanRows(const QStringList& rows);
struct Milliseconds {
  long long start = 0;
  long long end = 0;
  bool operator==(const Milliseconds&) const = default;
};
Milliseconds milliseconds(double start, double end);
QString timestamp(long long milliseconds, QStringView separator);
QString srt(const std::vector<CaptionLine>& lines);
QString webVTT(const std::vector<CaptionLine>& lines);

}  // namespace CaptionText

}  // namespace pictavo
