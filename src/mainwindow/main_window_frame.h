#pragma once

#include <QList>
#include <QRect>

namespace pictavo {

// Where the main window's saved frame may go back on screen.
namespace MainWindowFrame {

// The frame as saved when it still meets a screen; centred on the primary screen when it meets none (its
// monitor is gone) or when there was nothing to restore.
QRect mended(const QRect& frame, bool restored, const QList<QRect>& screens, const QRect& primary);

}  // namespace MainWindowFrame
}  // namespace pictavo
