#include "editor/canvas/editor_selection_overlay.h"

#include "editor/canvas/project_canvas_view.h"

#include <QPainter>

namespace pictavo {

EditorSelectionOverlay::EditorSelectionOverlay(ProjectCanvasView* canvas) : QWidget(canvas), canvas_(canvas) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setObjectName(QStringLiteral("editor.canvas.selection"));
}

void EditorSelectionOverlay::paintEvent(QPaintEvent*) {
  auto* canvas = static_cast<ProjectCanvasView*>(canvas_.data());
  if (!canvas) return;
  QPainter painter(this);
  canvas->drawSelection(painter, geometry());
}

}  // namespace pictavo
