#pragma once

#include "editor/window/editor_canvas.h"

#include <memory>

namespace pictavo {

class ProjectCanvasView;

// The editor's canvas: the editing canvas widget behind the window's view of it.
class EditingCanvas final : public EditorCanvas {
 public:
  explicit EditingCanvas(const CaptureDocument& document);
  ~EditingCanvas() override;

  ProjectCanvasView& canvas() const { return *view_; }

  QWidget* view() override;
  QSizeF canvasSize() const override;
  void setMagnification(double magnification) override;
  const CaptureDocument& document() const override;
  void setTitle(const QString& title, bool notify) override;
  void finishTextEditing() override;
  bool isEditingText() const override;
  std::optional<AnnotationTool> tool() const override;
  void setTool(std::optional<AnnotationTool> tool) override;
  bool isCropping() const override;
  void setCropping(bool cropping) override;
  bool previewsBeautify() const override;
  void setPreviewsBeautify(bool previews) override;
  void selectNothing() override;
  bool snapsHighlighterToText() const override;
  bool canUndo() const override;
  bool canRedo() const override;
  void undo() override;
  void redo() override;
  QImage visibleSnapshot() const override;
  bool addImage(const QByteArray& data) override;
  void paste() override;
  void applyBeautify(const std::optional<BeautifyStyle>& style, bool merge) override;
  void setWindowShadow(bool shown) override;
  bool autoBalance(const BeautifyStyle& style) override;
  void stopCoalescing() override;
  void attachSpokenLabels(const SpokenLabelControllerFactory& factory) override;
  SpokenLabelControl* spokenLabels() const override;
  bool waitForLabels(const std::function<void()>& then) override;

 private:
  std::unique_ptr<ProjectCanvasView> view_;
};

}  // namespace pictavo
