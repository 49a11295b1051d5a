#pragma once

#include <QImage>
#include <QRect>

namespace pictavo::PunctuationMarks {

// What the engine took for a comma or a digit in `box` of a page of dark text on light (8-bit grey, a bitmap font
// made `scale` times taller), told by its shape in the font's pixels: a bitmap font's period reaches as far below
// the baseline as its comma, and a colon at a small size reads as a 3.
//
// A period: the one small blot of ink there, the same mirrored left to right (a comma's tail hooks to one side).
bool isPeriod(const QImage& page, const QRect& box, int scale);
// A comma: the one small blot of ink there, in the cell's lower half, not the same mirrored (a large font's comma is
// a slanted blot, which the model takes for a period).
bool isComma(const QImage& page, const QRect& box, int scale);
// A colon: two such blots, one above the other.
bool isColon(const QImage& page, const QRect& box, int scale);

}  // namespace pictavo::PunctuationMarks
