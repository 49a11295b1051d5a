#pragma once

#include "annotate/annotation_tool.h"
#include "annotate/beautify_style.h"
#include "annotate/spoken_label_canvas.h"
#include "capture/store/capture_document.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pictavo {

// What the editor window needs of its canvas; tests and the window's pictures stand in their own.
class EditorCanvas {
 public:
  virtual ~EditorCanvas() = default;

  // The widget inside the scroll view; the scroll view sizes it to canvasSize() × magnification.
  virtual QWidget* view() = 0;
  virtual QSizeF canvasSize() const = 0;
  virtual void setMagnification(double magnification) = 0;

  virtual const CaptureDocument& document() const = 0;
  // Trims and ignores an empty or unchanged title; with `notify` a change is reported through onChange.
  virtual void setTitle(const QString& title, bool notify) = 0;
  virtual void finishTextEditing() = 0;
  virtual bool isEditingText() const = 0;
  virtual std::optional<AnnotationTool> tool() const = 0;
  virtual void setTool(std::optional<AnnotationTool> tool) = 0;
  virtual bool isCropping() const = 0;
  virtual void setCropping(bool cropping) = 0;
  virtual bool previewsBeautify() const = 0;
  virtual void setPreviewsBeautify(bool previews) = 0;
  virtual void selectNothing() = 0;
  virtual bool snapsHighlighterToText() const = 0;
  virtual bool canUndo() const = 0;
  virtual bool canRedo() const = 0;
  virtual void undo() = 0;
  virtual void redo() = 0;
  // What the canvas shows now, for the drag preview.
  virtual QImage visibleSnapshot() const = 0;
  // Adds a picture as a new image layer, centred and selected, as one undo step; false when it cannot.
  virtual bool addImage(const QByteArray& data) = 0;
  // Inserts the clipboard's pictures; beeps when there is none or the canvas cannot take one now.
  virtual void paste() = 0;
  // The background framing, each change one undo step; with `merge` a change joins the step still open.
  virtual void applyBeautify(const std::optional<BeautifyStyle>& style, bool merge) = 0;
  virtual void setWindowShadow(bool shown) = 0;
  // Crops to the content with even margins and centres it; false when the edges are not one colour.
  virtual bool autoBalance(const BeautifyStyle& style) = 0;
  virtual void stopCoalescing() = 0;
  // Spoken labels, made once from the application's factory; without them exports never wait.
  virtual void attachSpokenLabels(const SpokenLabelControllerFactory& factory) {}
  virtual SpokenLabelControl* spokenLabels() const { return nullptr; }
  // True when `then` was kept to run once the labels being transcribed are in; the caller stops now.
  virtual bool waitForLabels(const std::function<void()>& then) { return false; }

  std::function<void()> onChange;
  std::function<void()> onStateChange;
  std::function<void(std::optional<AnnotationTool>)> onToolChange;
  std::function<void()> onSave;
  std::function<void()> onCopy;
};

// Makes the canvas for a document; the application installs the editing canvas's factory.
using EditorCanvasFactory = std::function<std::unique_ptr<EditorCanvas>(const CaptureDocument&)>;

}  // namespace pictavo
