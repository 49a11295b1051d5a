#pragma once

#include <QPointF>

#include <optional>

class QWidget;

namespace pictavo {

// How heads-up surfaces appear and change, honouring Reduce Motion.
namespace RecordingMotion {

// Read afresh on every call.
bool isReduced();
// The next redraws of `view` blend in over `duration`; a fade is not motion, so it runs under Reduce Motion
// too. Nothing happens for a view that is not shown in a window.
void crossFade(QWidget* view, double duration = 0.12);
// Fades `view` in over 0.8 of `duration` and, unless motion is reduced or there is nothing to move, springs
// it up by `offset` points from `scale` about `anchor` (its centre when none).
void appear(QWidget* view, std::optional<QPointF> anchor, double offset, double scale, double duration);
// Scales `view` about its centre from where it stands to `scale` over `duration`, taking over an appearing
// spring; nothing under Reduce Motion.
void scaleTo(QWidget* view, double scale, double duration);

}  // namespace RecordingMotion
}  // namespace pictavo
