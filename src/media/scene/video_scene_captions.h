#pragma once

#include "media/scene/caption_style.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <utility>

namespace pictavo {

// What the scene renderer needs of burned-in captions; the captions code implements it.
class VideoSceneCaptions {
 public:
  virtual ~VideoSceneCaptions() = default;
  virtual bool isEmpty() const = 0;
  // The caption pill at a source moment for a canvas, and the rectangle (canvas pixels, origin at the bottom
  // left) it belongs in; none when no line shows.
  virtual std::optional<std::pair<QImage, QRectF>> image(double sourceTime, QSizeF canvas,
                                                         const CaptionStyle& style) const = 0;
};

}  // namespace pictavo
