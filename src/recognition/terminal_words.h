#pragma once

#include <QString>

namespace pictavo::TerminalWords {

// `line` with the letters a terminal's bitmap font draws like digits put back as digits where a word can only be a
// hexadecimal number (a checksum, an identifier): eight characters or more, a third of them digits, the rest
// hexadecimal letters but for an l or I (1), an O (0) and, among lower-case letters, a Z (2). Its length stays the
// same.
QString withHexadecimalDigits(const QString& line);

}  // namespace pictavo::TerminalWords
