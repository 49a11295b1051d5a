#pragma once

#include "annotate/annotation_item.h"
#include "annotate/redaction_assets.h"

#include <QFont>
#include <QPainterPath>
#include <QRectF>

#include <map>
#include <optional>
#include <vector>

class QPainter;

namespace pictavo {

// The one drawing path of annotations. The painter maps annotation space (points, origin bottom-left, y up)
// onto its device; `canvas` is (0, 0, logical width, logical height) of the picture.
namespace AnnotationRenderer {

inline constexpr double outlineStrokeWidth = 26;  // percent of the font's point size

// Spotlight dimming first, then every other item in order, then step badges on top.
void draw(QPainter& painter, const std::vector<AnnotationItem>& items, const RenderAssets& assets,
          const QRectF& canvas, double scale = 1);
void draw(QPainter& painter, const AnnotationItem& item, const RenderAssets& assets, const QRectF& canvas,
          double scale = 1);

struct HeadSize {
  double length;
  double halfWidth;
};
HeadSize arrowHeadSize(StrokeSize size);
// The parameter t at which the quadratic curve lies `distance` (straight line) from its end point.
double curveParameter(double distance, QPointF start, QPointF control, QPointF end);
QPainterPath smoothPath(const std::vector<QPointF>& points);
RedactionImagePtr fallbackImage(const RedactionImagePtr& image,
                                const std::map<RedactionStrength, RedactionImagePtr>& images);
// Draws the redaction image of `strength` over `rect`; mid grey when there is none, never the picture.
void drawRedaction(QPainter& painter, const RedactionImagePtr& image,
                   const std::map<RedactionStrength, RedactionImagePtr>& images, RedactionStrength strength,
                   const QRectF& rect);

// Text: the used rectangles of the laid-out lines, top first, y downwards from the text's top-left.
std::vector<QRectF> lineRects(const QString& text, const QFont& font, double width);

struct TextColors {
  RgbaColor text;
  std::optional<RgbaColor> box;
};
TextColors textColors(const AnnotationItem& item);
// The colour of text outlines and shadows.
RgbaColor contrastingColor(const AnnotationItem& item);
// The opaque dark shade of the HUD, rgb(27, 29, 33).
RgbaColor hudShade();

}  // namespace AnnotationRenderer
}  // namespace pictavo
