#pragma once

#include "foundation/theme/theme_color.h"

#include <QColor>

namespace pictavo {

// The video editor's named colours (sRGB, opaque unless noted), shared by the timeline, the editor window, its
// chrome and the inspector panes. Each is made once, on first use, from any thread.
namespace VideoEditorStyle {

const QColor& stage();
const QColor& background();
const QColor& track();
const QColor& zoomFill();
const QColor& zoomSelected();
const QColor& zoomAccent();
const QColor& speedFill();
const QColor& speedSelected();
const QColor& speedAccent();
const QColor& pointerFill();
const QColor& pointerSelected();
const QColor& pointerAccent();
const QColor& maskFill();
const QColor& maskSelected();
const QColor& maskAccent();
const QColor& keyFill();
const QColor& keyAccent();
const QColor& captionFill();
const QColor& captionCurrent();
const QColor& captionAccent();
const QColor& cutFill();  // alpha 0.22
const QColor& cutAccent();
const QColor& playhead();
const QColor& snapGuide();
const QColor& marker();

// A theme colour as the editor shows it: the editor is dark whatever the desktop's appearance.
QColor dark(const ThemeColor& color);
// `color` at `alpha` (0...1).
QColor withAlpha(QColor color, double alpha);

}  // namespace VideoEditorStyle
}  // namespace pictavo
