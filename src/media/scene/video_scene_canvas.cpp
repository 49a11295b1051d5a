#include "media/scene/video_scene_canvas.h"

#include <algorithm>
#include <cmath>

namespace pictavo::VideoSceneCanvas {

QSizeF size(const VideoLook& look, QSizeF source) {
  const double w = source.width(), h = source.height();
  if (w <= 0 || h <= 0) return source;
  const double b = look.device ? 0.04 * std::min(w, h) : 0;
  const QSizeF frame(w + 2 * b, h + 2 * b);
  const double m = std::min(frame.width(), frame.height());
  switch (look.aspect) {
    case VideoAspect::auto_:
      return look.device ? QSizeF(std::round(frame.width()), std::round(frame.height())) : frame;
    case VideoAspect::wide: return {std::round(16.0 / 9 * m), m};
    case VideoAspect::vertical: return {m, std::round(m / 0.5625)};
    case VideoAspect::square: return {std::round(m), m};
    case VideoAspect::standard: return {std::round(4.0 / 3 * m), m};
  }
  return frame;
}

}  // namespace pictavo::VideoSceneCanvas
