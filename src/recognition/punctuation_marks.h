#pragma once

#include <QImage>
#include <QRect>

namespace pictavo::PunctuationMarks {

// Whether the mark the engine found in `box` of a page of dark text on light (8-bit grey, a bitmap font scaled up
// `scale` times) is a period: the one small blot of ink there is the same mirrored left to right, where a comma's
// tail hooks to one side. A bitmap font's period reaches as far below the baseline as its comma, so its shape is
// what tells them apart.
bool isPeriod(const QImage& page, const QRect& box, int scale);

}  // namespace pictavo::PunctuationMarks
