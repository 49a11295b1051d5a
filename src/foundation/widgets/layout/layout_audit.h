#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace pictavo {

// What a laid-out surface draws wrongly: a label given less height than its wrapped lines need, a label drawing
// lines over each other, or two visible views (neither inside the other) that cover each other. Empty when the
// surface is sound. Views whose object names are in `mayOverlap` are allowed over others, for surfaces that
// place one view over another on purpose.
QStringList layoutProblems(const QWidget* surface, const QStringList& mayOverlap = {});

}  // namespace pictavo
