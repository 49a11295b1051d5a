#pragma once

#include <QString>

namespace pictavo {

// The short texts of times and speed factors that the timeline, its accessibility and the inspector show.
namespace VideoEditorFormat {

// Clock time with tenths (digits 1) or hundredths (any other value): 01:23.5, 1:02:05.50. Negative or not finite
// counts as 0.
QString time(double seconds, int digits = 2);
// A speed factor rounded to two decimals with a multiplication sign: 2×, 1.5×, 1.25×.
QString rate(double factor);
// A ruler label for ticks `step` seconds apart: tenths below a second (1:02.5), else whole seconds (1:15).
QString rulerTime(double seconds, double step);

}  // namespace VideoEditorFormat
}  // namespace pictavo
