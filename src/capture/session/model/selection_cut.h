#pragma once

#include "annotate/annotation_item.h"
#include "annotate/resize_handle.h"
#include "capture/session/model/capture_selection.h"
#include "capture/store/capture_error.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <expected>
#include <optional>
#include <vector>

namespace pictavo {

// Cutting the frozen screen under a selection into a CaptureSelection. Canvas points have y up with the
// origin at the screen's bottom-left; image rows count from the top.
class SelectionCut {
 public:
  struct Crop {
    QRect pixels;
    QRectF points;  // exactly the area the pixels cover
  };

  // What the canvas holds that a cut needs.
  struct Source {
    QImage screenImage;
    QSizeF bounds;
    std::optional<CursorSnapshot> cursorSnapshot;
    bool showsCursor = false;
    std::vector<DetectedWindow> detectedWindows;
  };

  // The pixels under `rect` (a partly covered pixel is taken whole, unless within a hundredth of a pixel)
  // and the points they cover; none under 2 points or 2 pixels either way.
  static std::optional<Crop> pixelCrop(const QImage& image, QSizeF bounds, const QRectF& rect);

  // The selection of `rect` with `window` (or none) and `annotations` moved into the cut's own points.
  static std::expected<CaptureSelection, CaptureError> selection(const Source& source,
                                                                 const std::optional<DetectedWindow>& window,
                                                                 const std::vector<AnnotationItem>& annotations,
                                                                 const QRectF& rect);
};

}  // namespace pictavo
