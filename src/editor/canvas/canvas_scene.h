#pragma once

#include "annotate/annotation_item.h"
#include "annotate/beautify_style.h"
#include "annotate/redaction_assets.h"
#include "capture/store/capture_document.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pictavo {

// What the editor canvas shows under its chrome: the background framing, the picture and the annotations. The
// canvas paints it itself where that is cheap, and its layer's worker paints the same scene off the interface
// thread where it is not. A copy holds everything it paints with (the pictures are shared, never copied).
struct CanvasScene {
  enum class Part { all, picture, annotations };

  QSizeF frameSize;  // the canvas in view points
  double magnification = 1;
  QRectF imageRect;  // where the picture shows, in view points
  QPointF imageOffset;
  std::optional<BeautifyStyle> style;
  std::optional<CaptureDocument::WindowCut> window;
  QSizeF logicalSize;
  std::optional<QImage> image;  // the display image for the screen's density; none while there is nothing to show
  RenderAssets assets;

  // The view points under a rectangle of the canvas widget's pixels.
  QRectF viewRect(const QRect& widgetArea) const;
  // Paints `part` of the scene under `dirty` (view points), with `items` as the annotations in drawing order, on a
  // painter in the canvas widget's own pixels (y down).
  void paint(QPainter& painter, const QRectF& dirty, const std::vector<AnnotationItem>& items,
             Part part = Part::all) const;
};

// What the painter keeps of annotations between frames. A long stroke's bounds and its copy for the layer's
// worker are made once for its points (a changed stroke has new ones); anything else is worked out when asked.
class AnnotationCache {
 public:
  QRectF bounds(const AnnotationItem& item);
  // Whether the painter needs `item` for an area (image points): a spotlight dims everything, so it always does.
  bool meets(const AnnotationItem& item, const QRectF& area);
  // A copy that stays as it is, whatever the document does next.
  std::shared_ptr<const AnnotationItem> copy(const AnnotationItem& item);

 private:
  struct Entry {
    const QPointF* points = nullptr;
    std::size_t count = 0;
    QPointF first, last;
    StrokeSize size = StrokeSize::medium;
    std::optional<QRectF> bounds;
    std::shared_ptr<const AnnotationItem> copy;
  };
  // The entry of a long stroke, afresh when its points are not those it was made for; none for anything else.
  Entry* entry(const AnnotationItem& item);
  std::map<QUuid, Entry> strokes_;
};

namespace CanvasPainting {

// What drawing an annotation costs, counted in stroke points.
double cost(const AnnotationItem& item);
// Keeps of a stroke only what can be seen at `tolerance` (image points): no kept segment strays further than
// that from the points it replaces. Short strokes come back as they are.
AnnotationItem simplified(const AnnotationItem& item, double tolerance);

}  // namespace CanvasPainting
}  // namespace pictavo
