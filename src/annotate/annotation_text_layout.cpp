#include "annotate/annotation_text_layout.h"

#include <QImage>
#include <QTextLayout>

namespace pictavo {

namespace {

// Qt resolves point sizes against the device: at 72 dpi a point is one layout unit.
QPaintDevice* measuringDevice() {
  static QImage* device = [] {
    auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    image->setDotsPerMeterX(2835);  // 72 dpi
    image->setDotsPerMeterY(2835);
    return image;
  }();
  return device;
}

QString layoutText(const QString& text) {
  QString copy = text;
  copy.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return copy;
}

}  // namespace

QFont annotationFont(QFont themed, double size) {
  themed.setPointSizeF(size > 0 ? size : 1);
  return themed;
}

namespace AnnotationTextLayout {

double prepare(QTextLayout& layout, const QString& text, const QFont& font, double width) {
  layout.setText(layoutText(text));
  layout.setFont(QFont(font, measuringDevice()));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  double y = 0;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return y;
}

QSizeF measure(const QString& text, const QFont& font, double width) {
  QTextLayout layout;
  const double height = prepare(layout, text, font, width);
  double widest = 0;
  for (int i = 0; i < layout.lineCount(); ++i) widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
  return {widest, height};
}

std::vector<QRectF> lineRects(const QString& text, const QFont& font, double width) {
  QTextLayout layout;
  prepare(layout, text, font, width);
  std::vector<QRectF> rects;
  rects.reserve(layout.lineCount());
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    rects.emplace_back(line.x(), line.y(), line.naturalTextWidth(), line.height());
  }
  return rects;
}

}  // namespace AnnotationTextLayout
}  // namespace pictavo
