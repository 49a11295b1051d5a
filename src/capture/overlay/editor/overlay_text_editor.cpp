#include "capture/overlay/editor/overlay_text_editor.h"

#include "annotate/annotation_renderer.h"
#include "annotate/soft_shadow.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>

namespace pictavo {

namespace {

constexpr double unwrapped = 100'000;

// The glyph outlines of the whole document, in its coordinates, line by line.
QPainterPath documentGlyphs(QTextDocument* document, const QFont& font) {
  QPainterPath path;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* lines = block.layout();
    const QPointF origin = lines->position();
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      path.addText(origin + QPointF(line.x(), line.y() + line.ascent()), font,
                   block.text().mid(line.textStart(), line.textLength()));
    }
  }
  return path;
}

bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

OverlayTextEditor::OverlayTextEditor(const QColor& color, StrokeSize size, TextStyle style,
                                     std::optional<double> wrapWidth, double x, double anchorTop, QWidget* parent)
    : QTextEdit(parent), color_(color), size_(size), style_(style), wrapWidth_(wrapWidth), anchorTop_(anchorTop) {
  setAcceptRichText(false);
  setUndoRedoEnabled(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(false);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setIdentifier(this, QStringLiteral("overlay.textEditor"));
  setAccessibleName(L10n::localized(QStringLiteral("Text Annotation")));
  setGeometry(int(std::round(x)), int(std::round(anchorTop)), 40, 24);
  connect(this, &QTextEdit::textChanged, this, [this] { fitToText(); });
  applyStyle();
}

QString OverlayTextEditor::placeholder() const { return L10n::localized(QStringLiteral("Type text…")); }

void OverlayTextEditor::setAnnotationColor(const QColor& color) {
  color_ = color;
  applyStyle();
}

void OverlayTextEditor::setSize(StrokeSize size) {
  size_ = size;
  applyStyle();
}

void OverlayTextEditor::setTextStyle(TextStyle style) {
  style_ = style;
  applyStyle();
}

AnnotationItem OverlayTextEditor::prototype() const {
  AnnotationItem::Options options;
  options.textStyle = style_;
  return AnnotationItem(AnnotationTool::text, RgbaColor::fromQColor(color_), size_, {}, {}, options);
}

QSizeF OverlayTextEditor::insets() const { return prototype().textInsets(); }

QFont OverlayTextEditor::screenFont(const QFont& layoutFont) const {
  // Annotation text is measured at 72 dpi, one point to one unit; on screen a unit is one pixel.
  QFont font = layoutFont;
  font.setPointSizeF(layoutFont.pointSizeF() * 72.0 / logicalDpiY());
  return font;
}

void OverlayTextEditor::applyStyle() {
  const AnnotationItem item = prototype();
  const QFont font = screenFont(item.font());
  setFont(font);
  document()->setDefaultFont(font);
  const auto colors = AnnotationRenderer::textColors(item);
  textColor_ = colors.text.toQColor();
  fill_ = TextStyles::drawsBox(style_) && colors.box ? std::optional(colors.box->toQColor()) : std::nullopt;

  QPalette palette = this->palette();
  palette.setColor(QPalette::Text, textColor_);
  palette.setColor(QPalette::Base, Qt::transparent);
  setPalette(palette);
  QTextCharFormat format;
  format.setFont(font);
  format.setForeground(textColor_);
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  all.mergeCharFormat(format);
  QTextCursor typing = textCursor();
  typing.mergeCharFormat(format);
  setCurrentCharFormat(format);

  const QSizeF inset = item.textInsets();
  QTextFrameFormat frame = document()->rootFrame()->frameFormat();
  document()->setDocumentMargin(0);
  frame.setLeftMargin(inset.width());
  frame.setRightMargin(inset.width());
  frame.setTopMargin(inset.height());
  frame.setBottomMargin(inset.height());
  document()->rootFrame()->setFrameFormat(frame);
  if (wrapWidth_) {
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(int(std::floor(std::max(1.0, *wrapWidth_ - 2 * inset.width()) + 2 * inset.width())));
  } else {
    setLineWrapMode(QTextEdit::NoWrap);
    document()->setTextWidth(unwrapped);
  }
  fitToText();
}

void OverlayTextEditor::fitToText() {
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  if (!layout) return;
  const QSizeF inset = insets();
  double usedWidth = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* lines = block.layout();
    for (int i = 0; i < lines->lineCount(); ++i) usedWidth = std::max(usedWidth, lines->lineAt(i).naturalTextWidth());
  }
  const double usedHeight = layout->documentSize().height() - 2 * inset.height();
  const double lineHeight = QFontMetricsF(font()).lineSpacing();

  double width = std::max(minimumContentWidth, std::ceil(usedWidth) + 2) + 2 * inset.width();
  if (document()->isEmpty()) {
    const double placeholderWidth = 2 * inset.width() + std::ceil(QFontMetricsF(font()).horizontalAdvance(placeholder())) + 2;
    width = std::max(width, placeholderWidth);
  }
  if (wrapWidth_) width = *wrapWidth_;
  const double height = 2 * inset.height() + std::max(std::ceil(usedHeight), std::ceil(lineHeight));
  setGeometry(x(), int(std::round(anchorTop_)), int(std::ceil(width)), int(std::ceil(height)));
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  viewport()->update();
  if (onResize) onResize();
}

AnnotationItem OverlayTextEditor::makeAnnotation(const QUuid& id) const {
  AnnotationItem::Options options;
  options.text = toPlainText();
  options.textStyle = style_;
  options.textWidth = wrapWidth_;
  AnnotationItem item(AnnotationTool::text, RgbaColor::fromQColor(color_), size_, {}, {}, options);
  item.id = id;
  const double parentHeight = parentWidget() ? parentWidget()->height() : 0;
  const QPointF start(x(), parentHeight - (anchorTop_ + item.textBoxSize().height()));
  item.startPoint = start;
  item.endPoint = start;
  return item;
}

void OverlayTextEditor::finish() {
  if (finishing_) return;
  finishing_ = true;
  // The handler usually closes this editor, which clears `onFinish` while it runs: run a copy.
  if (const std::function<void()> finished = onFinish) finished();
  finishing_ = false;
}

bool OverlayTextEditor::event(QEvent* event) {
  // Escape must reach the key handling rather than a window shortcut.
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return QTextEdit::event(event);
}

void OverlayTextEditor::keyPressEvent(QKeyEvent* event) {
  if (composing_) {
    QTextEdit::keyPressEvent(event);
    return;
  }
  const bool command = event->modifiers() & Qt::ControlModifier;
  const bool option = event->modifiers() & Qt::AltModifier;
  if (event->key() == Qt::Key_Escape || (isReturn(event->key()) && (command || option))) {
    finish();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void OverlayTextEditor::inputMethodEvent(QInputMethodEvent* event) {
  composing_ = !event->preeditString().isEmpty();
  QTextEdit::inputMethodEvent(event);
}

void OverlayTextEditor::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().x() >= width() - resizeStrip) {
    draggingWrap_ = true;
    return;
  }
  QTextEdit::mousePressEvent(event);
}

void OverlayTextEditor::mouseMoveEvent(QMouseEvent* event) {
  if (draggingWrap_) {
    wrapWidth_ = std::max(event->position().x(), AnnotationItem::minimumTextWidth);
    applyStyle();
    return;
  }
  viewport()->setCursor(event->position().x() >= width() - resizeStrip ? Qt::SizeHorCursor : Qt::IBeamCursor);
  QTextEdit::mouseMoveEvent(event);
}

void OverlayTextEditor::mouseReleaseEvent(QMouseEvent* event) {
  if (draggingWrap_) {
    draggingWrap_ = false;
    return;
  }
  QTextEdit::mouseReleaseEvent(event);
}

void OverlayTextEditor::drawDecorations(QPainter& painter) {
  if (document()->isEmpty()) return;
  const AnnotationItem item = prototype();
  if (style_ == TextStyle::marker) {
    const QColor band = AnnotationRenderer::textColors(item).box->toQColor();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      const QTextLayout* lines = block.layout();
      const QPointF origin = lines->position();
      for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        if (!(line.naturalTextWidth() > 0)) continue;
        const QRectF used = line.naturalTextRect().translated(origin);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(used.left() - 3, used.top() + 1, used.width() + 6, used.height() - 2), 2, 2);
        painter.fillPath(bar, band);
      }
    }
  } else if (style_ == TextStyle::outline || style_ == TextStyle::shadow) {
    const double points = font().pointSizeF() * logicalDpiY() / 72.0;
    const QColor contrast = AnnotationRenderer::contrastingColor(item).toQColor();
    const QPainterPath glyphs = documentGlyphs(document(), font());
    if (style_ == TextStyle::outline) {
      painter.strokePath(glyphs, QPen(contrast, points * AnnotationRenderer::outlineStrokeWidth / 100.0, Qt::SolidLine,
                                      Qt::RoundCap, Qt::RoundJoin));
    } else {
      QColor shade = contrast;
      shade.setAlphaF(0.85f);
      drawSoftShadow(painter, glyphs, shade, 0.08 * points, 0.3 * points);
    }
  }
}

void OverlayTextEditor::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill_) {
      QPainterPath box;
      box.addRoundedRect(viewport()->rect(), 5, 5);
      painter.fillPath(box, *fill_);
    }
    drawDecorations(painter);
  }
  QTextEdit::paintEvent(event);
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  if (document()->isEmpty()) {
    QColor faded = textColor_.isValid() ? textColor_ : QColor(Qt::white);
    faded.setAlphaF(0.45f);
    painter.setFont(font());
    painter.setPen(faded);
    const QSizeF inset = insets();
    painter.drawText(QPointF(inset.width(), inset.height() + QFontMetricsF(font()).ascent()), placeholder());
  }
  QPen dashed(Theme::accent().resolve({}), 1);
  dashed.setDashPattern({4, 3});
  painter.setPen(dashed);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

}  // namespace pictavo
