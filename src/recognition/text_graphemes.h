#pragma once

#include <QString>
#include <QStringList>

namespace pictavo {

// The characters (grapheme clusters) of a text.
QStringList graphemes(const QString& text);
// The number of characters that are not white space.
qsizetype visibleLength(const QString& text);
bool isWhiteSpace(const QString& character);
// Trims spaces and tabs (not newlines) from both ends.
QString trimmingSpacesAndTabs(const QString& text);

}  // namespace pictavo
