#include "editor/canvas/annotation_text_view.h"

#include "annotate/annotation_renderer.h"
#include "annotate/soft_shadow.h"
#include "foundation/l10n/l10n.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>

#include <cmath>

namespace pictavo {

double annotationLineHeight(const AnnotationItem& item) {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(2835);  // 72 dpi: a point is one unit
    image.setDotsPerMeterY(2835);
    return image;
  }();
  const QFontMetricsF metrics(item.font(), &device);
  return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

AnnotationTextView::AnnotationTextView(const AnnotationItem& item, double scale, QWidget* parent)
    : QTextEdit(parent) {
  setObjectName(QStringLiteral("editor.textEditor"));
  setAccessibleName(L10n::localized(QStringLiteral("Annotation text")));
  setAcceptRichText(false);
  setUndoRedoEnabled(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  document()->setDocumentMargin(0);
  setPlainText(item.text);
  // Loading the text is not a typing step.
  document()->clearUndoRedoStacks();
  connect(this, &QTextEdit::textChanged, this, [this] {
    if (onTextChange) onTextChange(toPlainText());
  });
  apply(item, scale);
  moveCursor(QTextCursor::End);
}

void AnnotationTextView::apply(const AnnotationItem& item, double scale) {
  item_ = item;
  scale_ = scale;
  QFont font = item.font();
  // Annotation points are layout units; on screen one is `scale` pixels.
  font.setPointSizeF(font.pointSizeF() * 72.0 / logicalDpiY() * scale);
  setFont(font);
  document()->setDefaultFont(font);
  const auto colors = AnnotationRenderer::textColors(item);
  const QColor text = colors.text.toQColor();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Text, text);
  const bool box = TextStyles::drawsBox(item.textStyle) && colors.box;
  palette.setColor(QPalette::Base, box ? colors.box->toQColor() : QColor(Qt::transparent));
  setPalette(palette);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(box);
  const QSizeF insets = item.textInsets();
  setViewportMargins(int(insets.width() * scale), int(insets.height() * scale), 0, 0);
  document()->setTextWidth(item.textWidth ? std::max(1.0, (*item.textWidth - 2 * insets.width()) * scale) : -1);
  setLineWrapMode(item.textWidth ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  setTextColor(text);
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setForeground(text);
  format.setFont(font);
  if (!all.selectedText().isEmpty()) {
    // Restyling is not a typing step either.
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    all.mergeCharFormat(format);
    document()->setUndoRedoEnabled(undo);
  }
  setCurrentCharFormat(format);
  viewport()->update();
}

void AnnotationTextView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape keeps the text.
    if (onFinish) onFinish();
    return;
  }
  if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
    event->ignore();  // the canvas's undo acts on the typing first
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void AnnotationTextView::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // Focus that leaves and comes straight back does not end editing.
  QPointer<AnnotationTextView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->parentWidget() && !self->hasFocus() && self->onFinish) self->onFinish();
  });
}

void AnnotationTextView::paintEvent(QPaintEvent* event) {
  const TextStyle style = item_.textStyle;
  if (!toPlainText().isEmpty() &&
      (style == TextStyle::marker || style == TextStyle::outline || style == TextStyle::shadow)) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const auto colors = AnnotationRenderer::textColors(item_);
    QPainterPath glyphs;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      const QRectF blockRect = document()->documentLayout()->blockBoundingRect(block);
      QTextLayout* layout = block.layout();
      for (int i = 0; layout && i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (line.naturalTextWidth() <= 0) continue;
        const QRectF used(blockRect.x() + line.x(), blockRect.y() + line.y(), line.naturalTextWidth(), line.height());
        if (style == TextStyle::marker) {
          painter.setPen(Qt::NoPen);
          painter.setBrush(colors.box ? colors.box->toQColor() : QColor(255, 235, 59, 140));
          painter.drawRoundedRect(used.adjusted(-3 * scale_, scale_, 3 * scale_, -scale_), 2 * scale_, 2 * scale_);
        } else {
          glyphs.addText(used.x(), used.y() + line.ascent(), font(), block.text().mid(line.textStart(), line.textLength()));
        }
      }
    }
    if (style == TextStyle::outline) {
      QPen pen(AnnotationRenderer::contrastingColor(item_).toQColor(),
               font().pointSizeF() * logicalDpiY() / 72.0 * AnnotationRenderer::outlineStrokeWidth / 100);
      pen.setJoinStyle(Qt::RoundJoin);
      painter.strokePath(glyphs, pen);
    } else if (style == TextStyle::shadow) {
      // As the renderer draws it, at the canvas's zoom: below the glyphs by 0.08 of the size, blurred by 0.3.
      const double size = item_.font().pointSizeF();
      drawSoftShadow(painter, glyphs, AnnotationRenderer::contrastingColor(item_).withAlpha(0.85).toQColor(),
                     0.08 * size * scale_, 0.3 * size * scale_);
    }
  }
  QTextEdit::paintEvent(event);
}

}  // namespace pictavo
