#include "capture/overlay/style/rec_surface_style.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/theme/theme.h"

namespace pictavo::RecSurfaceStyle {

namespace {
QColor surface(QColor color) {
  if (Theme::reduceTransparency()) color.setAlphaF(1);
  return color;
}
}  // namespace

QColor background() { return surface(RecordingBarStyle::background()); }
QColor raisedBackground() { return surface(RecordingBarStyle::raisedBackground()); }

}  // namespace pictavo::RecSurfaceStyle
