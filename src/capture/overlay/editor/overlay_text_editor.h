#pragma once

#include "annotate/annotation_item.h"

#include <QColor>
#include <QTextEdit>
#include <QUuid>

#include <functional>
#include <optional>

namespace pictavo {

// The in-place box in which a text annotation is typed on the overlay. It looks exactly like the finished
// annotation (font, colours, box and insets come from the annotation model), grows with its text with its
// top edge fixed, and can be given a wrapping width by dragging its right edge.
//
// Geometry is in the parent's coordinates (y down): `anchorTop` is the y of the box's top edge.
class OverlayTextEditor : public QTextEdit {
  Q_OBJECT

 public:
  static constexpr double resizeStrip = 4;
  static constexpr double minimumContentWidth = 24;

  OverlayTextEditor(const QColor& color, StrokeSize size, TextStyle style, std::optional<double> wrapWidth, double x,
                    double anchorTop, QWidget* parent = nullptr);

  // The user finished (Escape, Ctrl+Return, Alt+Return); never while an input method is composing.
  std::function<void()> onFinish;
  // After every refit of the frame.
  std::function<void()> onResize;

  const QColor& annotationColor() const { return color_; }
  void setAnnotationColor(const QColor& color);
  StrokeSize size() const { return size_; }
  void setSize(StrokeSize size);
  TextStyle textStyle() const { return style_; }
  void setTextStyle(TextStyle style);
  const std::optional<double>& wrapWidth() const { return wrapWidth_; }
  double anchorTop() const { return anchorTop_; }
  const std::optional<QColor>& fill() const { return fill_; }
  bool isComposing() const { return composing_; }
  QString placeholder() const;

  void applyStyle();
  void fitToText();
  // The text annotation shown, in the parent's y-up space (origin at its bottom-left).
  AnnotationItem makeAnnotation(const QUuid& id) const;
  // The annotation the editor is styled after: its colour, size and style, no text.
  AnnotationItem prototype() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void finish();
  QFont screenFont(const QFont& layoutFont) const;
  QSizeF insets() const;
  void drawDecorations(QPainter& painter);

  QColor color_;
  StrokeSize size_;
  TextStyle style_;
  std::optional<double> wrapWidth_;
  double anchorTop_;
  std::optional<QColor> fill_;
  QColor textColor_;
  bool finishing_ = false;
  bool composing_ = false;
  bool draggingWrap_ = false;
};

}  // namespace pictavo
