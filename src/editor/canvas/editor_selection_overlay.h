#pragma once

#include <QPointer>
#include <QWidget>

namespace pictavo {

class ProjectCanvasView;

// The transparent child that shows the selection frame and handles, so a selection change repaints only
// the small area it covers. It never takes a click; the canvas does its drawing.
class EditorSelectionOverlay : public QWidget {
 public:
  explicit EditorSelectionOverlay(ProjectCanvasView* canvas);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<QWidget> canvas_;
};

}  // namespace pictavo
