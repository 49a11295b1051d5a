#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QImage;
class QRect;
class QWidget;

namespace pictavo {

// What a laid-out surface draws wrongly: a label given less height than its wrapped lines need, a label drawing
// lines over each other, or two visible views (neither inside the other) that cover each other. Empty when the
// surface is sound. Views whose object names are in `mayOverlap` are allowed over others, for surfaces that
// place one view over another on purpose.
// Text that is too faint as well (contrastProblems).
QStringList layoutProblems(const QWidget* surface, const QStringList& mayOverlap = {});

// Text drawn too faint to read: a label, check box or text field whose text colour has a contrast under 4.5:1
// with what the surface draws behind it (the most common colour of its bounds in a grab of the surface), and a
// button that paints its own title whose painted text does not reach 4.5:1 (paintedTextContrast).
QStringList contrastProblems(const QWidget* surface);
// The contrast of text painted in `area` of `picture`, as it shows: its most distinct colour against the colour
// most of the area has. None where the area is clear or empty.
std::optional<double> paintedTextContrast(const QImage& picture, const QRect& area);
// The same for every shown window, for tests that take pictures of them.
QStringList shownWindowsContrastProblems();

}  // namespace pictavo
