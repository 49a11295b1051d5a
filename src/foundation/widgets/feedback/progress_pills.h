#pragma once

#include <QList>
#include <QRect>

class QWidget;

namespace pictavo {

// The sharing progress pills that toasts keep clear of: visible top-level windows named
// "recording.share.progress" or "share.progress".
namespace ProgressPills {

inline constexpr const char* recordingIdentifier = "recording.share.progress";
inline constexpr const char* sharingIdentifier = "share.progress";

QList<QWidget*> visibleWindows();

// Bars and menus inside a bigger window (the recording setup bar and its menus inside the screen's overlay) that
// the pills climb over as over heads-up panels of their own: marked with `markCleared`, their screen frames while
// shown are `clearedFrames`.
void markCleared(QWidget* bar);
QList<QRect> clearedFrames();

// Moves `candidate` up until it clears every pill it meets, 8 points above each; pills are taken from the
// lowest on the screen upwards. Only the vertical position changes.
QRect frameAvoiding(QList<QRect> pills, QRect candidate);

}  // namespace ProgressPills
}  // namespace pictavo
