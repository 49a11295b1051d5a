// The model's in-place text editor on ScreenshotCanvasView: the overlay's OverlayTextEditor, placed in widget
// coordinates (y down) from the model's canvas points (y up).
#include "capture/overlay/editor/overlay_text_editor.h"
#include "capture/session/view/screenshot_canvas_view.h"

#include <QTextCursor>

namespace pictavo {

OverlayTextEditor* ScreenshotCanvasView::textEditor() const { return textEditor_; }

void ScreenshotCanvasView::openTextEditor(const CanvasTextEditorSetup& setup) {
  closeTextEditor();
  auto* editor = new OverlayTextEditor(setup.color, setup.size, setup.style, setup.wrapWidth, setup.left,
                                       height() - setup.top, this);
  textEditor_ = editor;
  editor->setPlainText(setup.text);
  editor->moveCursor(QTextCursor::End);
  // The editor may finish inside its own key handler: the model closes it, and it is deleted later.
  editor->onFinish = [this] { model_->commitTextEditing(); };
  editor->onResize = [this] { model_->textEditorDidResize(); };
  editor->show();
  editor->raise();
  editor->setFocus(Qt::OtherFocusReason);
}

CanvasTextEditorContents ScreenshotCanvasView::textEditorContents() const {
  if (!textEditor_) return {};
  const OverlayTextEditor& editor = *textEditor_;
  return CanvasTextEditorContents{editor.toPlainText(), editor.annotationColor(), editor.size(),
                                  editor.textStyle(),   editor.wrapWidth(),       double(editor.x()),
                                  height() - editor.anchorTop()};
}

void ScreenshotCanvasView::setTextEditorColor(const QColor& color) {
  if (textEditor_) textEditor_->setAnnotationColor(color);
}

void ScreenshotCanvasView::setTextEditorSize(StrokeSize size) {
  if (textEditor_) textEditor_->setSize(size);
}

void ScreenshotCanvasView::setTextEditorStyle(TextStyle style) {
  if (textEditor_) textEditor_->setTextStyle(style);
}

void ScreenshotCanvasView::closeTextEditor() {
  if (!textEditor_) return;
  OverlayTextEditor* editor = textEditor_;
  textEditor_ = nullptr;
  editor->onFinish = nullptr;
  editor->onResize = nullptr;
  editor->hide();
  editor->deleteLater();
  setFocus();
}

}  // namespace pictavo
