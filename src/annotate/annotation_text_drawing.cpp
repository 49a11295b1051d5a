// Text items and step badges of the annotation renderer, with the colour rules the in-place editors share.

#include "annotate/annotation_text_layout.h"
#include "annotate/annotation_renderer.h"
#include "annotate/soft_shadow.h"
#include "foundation/theme/theme.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace pictavo::AnnotationRenderer {

namespace {

constexpr double unwrappedWidth = 100'000;

// Runs `paint` in a y-down space whose origin is the top-left corner `topLeft` (annotation space, y-up).
template <typename Paint>
void withTextSpace(QPainter& painter, QPointF topLeft, Paint&& paint) {
  painter.save();
  painter.translate(topLeft);
  painter.scale(1, -1);
  paint();
  painter.restore();
}

QPainterPath glyphOutlines(const QTextLayout& layout) {
  QPainterPath path;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont font = run.rawFont();
    const auto indexes = run.glyphIndexes();
    const auto positions = run.positions();
    for (qsizetype i = 0; i < indexes.size(); ++i)
      path.addPath(font.pathForGlyph(indexes[i]).translated(positions[i]));
  }
  return path;
}

}  // namespace

RgbaColor hudShade() { return RgbaColor::fromQColor(Theme::hudShade().resolve({})); }

TextColors textColors(const AnnotationItem& item) {
  const double l = item.color.luminance();
  switch (item.textStyle) {
    case TextStyle::white: return {l > 0.85 ? hudShade() : item.color, RgbaColor{1, 1, 1, 1}};
    case TextStyle::block: return {l > 0.65 ? hudShade() : RgbaColor{1, 1, 1, 1}, item.color};
    case TextStyle::marker: return {hudShade(), item.color.withAlpha(0.45)};
    case TextStyle::mono: return {l < 0.3 ? RgbaColor{1, 1, 1, 1} : item.color, hudShade().withAlpha(0.92)};
    default: return {item.color, std::nullopt};
  }
}

RgbaColor contrastingColor(const AnnotationItem& item) {
  return item.color.luminance() > 0.6 ? hudShade() : RgbaColor{1, 1, 1, 1};
}

std::vector<QRectF> lineRects(const QString& text, const QFont& font, double width) {
  return AnnotationTextLayout::lineRects(text, font, width);
}

void drawText(QPainter& painter, const AnnotationItem& item, double scale) {
  if (item.text.isEmpty()) return;
  const QSizeF boxSize = item.textBoxSize();
  const QRectF box(item.startPoint, boxSize);
  const QSizeF insets = item.textInsets();
  const QRectF inner = box.adjusted(insets.width(), insets.height(), -insets.width(), -insets.height());
  const auto colors = textColors(item);
  const QFont font = item.font();
  const double layoutWidth = item.textWidth ? inner.width() : unwrappedWidth;

  if (colors.box) {
    if (TextStyles::drawsBox(item.textStyle)) {
      QPainterPath path;
      path.addRoundedRect(box, 5, 5);
      painter.fillPath(path, colors.box->toQColor());
    } else if (item.textStyle == TextStyle::marker) {
      for (const QRectF& l : lineRects(item.text, font, layoutWidth)) {
        if (!(l.width() > 0)) continue;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(inner.left() + l.left() - 3, inner.bottom() - l.bottom() + 1, l.width() + 6,
                                  l.height() - 2),
                           2, 2);
        painter.fillPath(bar, colors.box->toQColor());
      }
    }
  }

  QTextLayout layout;
  AnnotationTextLayout::prepare(layout, item.text, font, layoutWidth);
  const QColor textColor = colors.text.toQColor();
  withTextSpace(painter, QPointF(inner.left(), inner.bottom()), [&] {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double p = font.pointSizeF();
    if (item.textStyle == TextStyle::shadow) {
      drawSoftShadow(painter, glyphOutlines(layout), contrastingColor(item).withAlpha(0.85).toQColor(),
                     0.08 * p * scale, 0.3 * p * scale);
    } else if (item.textStyle == TextStyle::outline) {
      // The outline lies under the glyphs, so half of its width shows outside them.
      QPen pen(contrastingColor(item).toQColor(), p * outlineStrokeWidth / 100.0, Qt::SolidLine, Qt::RoundCap,
               Qt::RoundJoin);
      painter.strokePath(glyphOutlines(layout), pen);
    }
    painter.setPen(textColor);
    layout.draw(&painter, QPointF(0, 0));
  });
}

void drawStep(QPainter& painter, const AnnotationItem& item) {
  const QString label = item.stepLabel();
  const double t = StrokeSizes::fontSize(item.size);
  const QFont font = annotationFont(Theme::digitsFont(t, Theme::FontWeight::semibold), t);
  const RgbaColor labelColor = item.color.luminance() > 0.65 ? hudShade() : RgbaColor{1, 1, 1, 1};
  QTextLayout layout;
  const double h = AnnotationTextLayout::prepare(layout, label, font, unwrappedWidth);
  const double w = layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
  const double d = std::max(t + 14, w + 14);
  const QPointF c = item.startPoint;
  QPainterPath circle;
  circle.addEllipse(c, d / 2, d / 2);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(circle, item.color.toQColor());
  painter.restore();
  withTextSpace(painter, QPointF(c.x() - w / 2, c.y() + h / 2), [&] {
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(labelColor.toQColor());
    layout.draw(&painter, QPointF(0, 0));
  });
}

}  // namespace pictavo::AnnotationRenderer
