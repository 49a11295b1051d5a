#pragma once

#include <QColor>

namespace pictavo::CanvasColors {

// The frame and handles of a selection, the text box and the open text editor.
inline QColor selection() { return QColor(47, 111, 219); }

}  // namespace pictavo::CanvasColors
