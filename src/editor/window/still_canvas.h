#pragma once

#include "editor/window/editor_canvas.h"

#include <QWidget>

namespace pictavo {

// Shows the flattened document at the scroll view's magnification; only its title can change.
class StillCanvas final : public QWidget, public EditorCanvas {
  Q_OBJECT

 public:
  explicit StillCanvas(CaptureDocument document);

  QWidget* view() override { return this; }
  QSizeF canvasSize() const override;
  void setMagnification(double magnification) override;
  const CaptureDocument& document() const override { return document_; }
  void setTitle(const QString& title, bool notify) override;
  void finishTextEditing() override {}
  bool isEditingText() const override { return false; }
  std::optional<AnnotationTool> tool() const override { return std::nullopt; }
  void setTool(std::optional<AnnotationTool>) override {}
  bool isCropping() const override { return false; }
  void setCropping(bool) override {}
  bool previewsBeautify() const override { return previewsBeautify_; }
  void setPreviewsBeautify(bool previews) override;
  void selectNothing() override {}
  bool snapsHighlighterToText() const override { return false; }
  bool canUndo() const override { return false; }
  bool canRedo() const override { return false; }
  void undo() override {}
  void redo() override {}
  QImage visibleSnapshot() const override { return image_; }
  bool addImage(const QByteArray&) override { return false; }
  bool edits() const override { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CaptureDocument document_;
  QImage image_;
  double magnification_ = 1;
  bool previewsBeautify_ = true;
};

}  // namespace pictavo
