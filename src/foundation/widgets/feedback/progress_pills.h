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

// Moves `candidate` up until it clears every pill it meets, 8 points above each; pills are taken from the
// lowest on the screen upwards. Only the vertical position changes.
QRect frameAvoiding(QList<QRect> pills, QRect candidate);

}  // namespace ProgressPills
}  // namespace pictavo
