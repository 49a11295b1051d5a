#include "capture/overlay/toolbar/style_option_glyphs.h"

#include "annotate/annotation_item.h"
#include "annotate/annotation_renderer.h"
#include "annotate/soft_shadow.h"
#include "foundation/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pictavo::StyleOptionGlyphs {

namespace {

using Kind = OverlayToolbarOption::Kind;

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

QRectF inset(const QRectF& r, double dx, double dy) { return r.adjusted(dx, dy, -dx, -dy); }

QPainterPath roundedBox(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// A board of n x n cells over `square`, rows counted from the bottom as the drawing's y axis runs up.
void fillBoard(QPainter& p, const QRectF& square, int n, const QColor& c) {
  const double side = square.width() / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      p.fillRect(QRectF(square.left() + j * side, square.bottom() - (i + 1) * side, side, side),
                 withAlpha(c, (i + j) % 2 == 0 ? 1.0 : 0.35));
}

void drawFill(QPainter& p, const QRectF& r, const QColor& c, FillStyle style) {
  if (style == FillStyle::solid) {
    p.fillPath(roundedBox(inset(r, 1.6, 1.6), 2.5), c);
    return;
  }
  const QPainterPath box = roundedBox(inset(r, 2.5, 2.5), 2);
  if (style == FillStyle::translucent) p.fillPath(box, withAlpha(c, 0.45));
  p.strokePath(box, QPen(c, 1.8));
}

void drawArrow(QPainter& p, const QRectF& r, const QColor& c, ArrowStyle style) {
  AnnotationItem::Options options;
  options.arrowStyle = style;
  AnnotationItem item(AnnotationTool::arrow, RgbaColor::fromQColor(c), StrokeSize::small, QPointF(3, 3),
                      QPointF(29, 29), options);
  if (style == ArrowStyle::curved) item.curve = -0.35;
  // The renderer draws in y-up annotation space: a 32-point box at half size.
  p.translate(r.left(), r.top() + 16);
  p.scale(0.5, -0.5);
  AnnotationRenderer::draw(p, item, RenderAssets(nullptr, nullptr), QRectF(0, 0, 32, 32), 1);
}

// `text` centred in `r`, as glyph outlines.
QPainterPath centredText(const QRectF& r, const QString& text, const QFont& font) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF bounds = path.boundingRect();
  return path.translated(r.center() - bounds.center());
}

void drawTextStyle(QPainter& p, const QRectF& r, const QColor& c, TextStyle style, const QColor& chosen) {
  AnnotationItem::Options options;
  options.text = QStringLiteral("A");
  options.textStyle = style;
  const AnnotationItem item(AnnotationTool::text, RgbaColor::fromQColor(chosen), StrokeSize::medium, {}, {}, options);
  const auto colors = AnnotationRenderer::textColors(item);
  const QColor textColor = colors.text.toQColor();
  const QFont bold = Theme::font(11, Theme::FontWeight::bold);
  const QPainterPath letter = centredText(r, QStringLiteral("A"), bold);
  switch (style) {
    case TextStyle::plain: p.fillPath(letter, c); break;
    case TextStyle::white:
    case TextStyle::block:
      p.fillPath(roundedBox(inset(r, 1, 1.5), 3), colors.box->toQColor());
      p.fillPath(letter, textColor);
      break;
    case TextStyle::outline:
      p.strokePath(letter, QPen(AnnotationRenderer::contrastingColor(item).toQColor(), 11 * 0.26, Qt::SolidLine,
                                Qt::RoundCap, Qt::RoundJoin));
      p.fillPath(letter, chosen);
      break;
    case TextStyle::shadow:
      drawSoftShadow(p, letter, withAlpha(Qt::black, 0.9), 1, 2.5);
      p.fillPath(letter, c);
      break;
    case TextStyle::marker:
      p.fillPath(roundedBox(QRectF(r.left() + 1, r.center().y() - 3, r.width() - 2, 8), 1.5), withAlpha(chosen, 0.85));
      p.fillPath(letter, textColor);
      break;
    case TextStyle::mono:
      p.strokePath(roundedBox(inset(r, 1.5, 2), 3), QPen(withAlpha(c, 0.7), 1));
      p.fillPath(centredText(r, QStringLiteral("A_"), Theme::monoFont(10, Theme::FontWeight::bold)), textColor);
      break;
  }
}

void drawStep(QPainter& p, const QRectF& r, const QColor& c, StepStyle style) {
  QPainterPath ring;
  ring.addEllipse(inset(r, 0.75, 0.75));
  p.strokePath(ring, QPen(c, 1.5));
  p.fillPath(centredText(r, StepStyles::label(style, 1), Theme::font(10, Theme::FontWeight::bold)), c);
}

void drawSpotlight(QPainter& p, const QRectF& r, const QColor& c, SpotlightShape shape) {
  QPainterPath inner;
  if (shape == SpotlightShape::ellipse) inner.addEllipse(inset(r, 4.5, 4.5));
  else inner = roundedBox(inset(r, 4.5, 4.5), 2);
  QPainterPath frame = roundedBox(inset(r, 1, 1), 3);
  frame.addPath(inner);
  frame.setFillRule(Qt::OddEvenFill);
  p.fillPath(frame, withAlpha(c, 0.55));
  p.strokePath(inner, QPen(c, 1.2));
}

void drawSnapToText(QPainter& p, const QRectF& r, const QColor& c) {
  p.fillRect(QRectF(r.left() + 1, r.center().y() - 3.5, r.width() - 4, 7), withAlpha(c, 0.45));
  p.fillRect(QRectF(r.left() + 2, r.top() + 1.9, r.width() - 4, 1.6), c);
  p.fillRect(QRectF(r.left() + 2, r.top() + 7.4, r.width() - 8, 1.6), c);
  p.fillRect(QRectF(r.left() + 2, r.top() + 12.9, r.width() - 11, 1.6), c);
}

void drawMosaic(QPainter& p, const QRectF& r, const QColor& c, MosaicShape shape) {
  if (shape == MosaicShape::rectangle) {
    p.setClipPath(roundedBox(inset(r, 1.5, 2.5), 2));
  } else {
    QPainterPath curve(QPointF(r.left() + 3, r.bottom() - 4));
    curve.cubicTo(QPointF(r.center().x() + 2, r.bottom() - 1), QPointF(r.center().x() - 2, r.top() + 1),
                  QPointF(r.right() - 3, r.top() + 4));
    QPainterPathStroker stroker;
    stroker.setWidth(6);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    p.setClipPath(stroker.createStroke(curve));
  }
  fillBoard(p, QRectF(r.left(), r.bottom() - 16, 16, 16), 4, c);
}

void drawStrength(QPainter& p, const QRectF& r, const QColor& c, RedactionStrength level) {
  const double s = std::min(r.width(), r.height());
  const QRectF square(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
  p.setClipPath(roundedBox(inset(square, 1, 1), 2.5));
  const int n = level == RedactionStrength::light ? 6 : level == RedactionStrength::medium ? 4 : 2;
  fillBoard(p, square, n, c);
}

}  // namespace

OverlayHUDButton::Glyph glyph(const OverlayToolbarOption& option, std::function<std::optional<QColor>()> selectedColor) {
  const int v = option.value;
  return [kind = option.kind, v, selectedColor = std::move(selectedColor)](QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
      case Kind::fill: drawFill(p, r, c, FillStyle(v)); break;
      case Kind::arrow: drawArrow(p, r, c, ArrowStyle(v)); break;
      case Kind::text: drawTextStyle(p, r, c, TextStyle(v), selectedColor().value_or(c)); break;
      case Kind::step: drawStep(p, r, c, StepStyle(v)); break;
      case Kind::spotlight: drawSpotlight(p, r, c, SpotlightShape(v)); break;
      case Kind::snapToText: drawSnapToText(p, r, c); break;
      case Kind::mosaic: drawMosaic(p, r, c, MosaicShape(v)); break;
      case Kind::strength: drawStrength(p, r, c, RedactionStrength(v)); break;
    }
    p.restore();
  };
}

}  // namespace pictavo::StyleOptionGlyphs
