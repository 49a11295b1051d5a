#pragma once

#include "annotate/annotation_item.h"

#include <QTextEdit>

#include <functional>

namespace pictavo {

// One line of an annotation's text in annotation points: ascent, descent and leading measured as the text
// layout measures them (one point is one unit), rounded up.
double annotationLineHeight(const AnnotationItem& item);

// The plain-text editor placed over a text annotation while it is typed in place. Its document's own undo
// stack is the typing history (`typingUndo`), apart from the canvas's.
class AnnotationTextView : public QTextEdit {
 public:
  AnnotationTextView(const AnnotationItem& item, double scale, QWidget* parent = nullptr);

  std::function<void()> onFinish;
  std::function<void(const QString&)> onTextChange;

  const AnnotationItem& item() const { return item_; }
  void apply(const AnnotationItem& item, double scale);
  QTextDocument* typingUndo() const { return document(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  AnnotationItem item_;
  double scale_ = 1;
};

}  // namespace pictavo
