// Qt's events enter here: positions flip to view points, keys go through the canvas's key map.
#include "annotate/image_layer.h"
#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/project_canvas_view.h"
#include "foundation/clipboard/leaving_drag.h"
#include "foundation/l10n/l10n.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace pictavo {

namespace {

ProjectCanvasView::PointerEvent pointerEvent(const ProjectCanvasView& canvas, const QMouseEvent& event,
                                             int clickCount) {
  return {canvas.viewPoint(event.position()), event.modifiers(), clickCount};
}

constexpr Qt::KeyboardModifiers blockingModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

std::optional<AnnotationTool> toolForLetter(QChar letter) {
  for (AnnotationTool tool : AnnotationTools::toolbarOrder())
    if (auto key = AnnotationTools::keyLetter(tool); key && key->compare(QString(letter), Qt::CaseInsensitive) == 0)
      return tool;
  return std::nullopt;
}

}  // namespace

void ProjectCanvasView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pointerDown(pointerEvent(*this, *event, 1));
}

void ProjectCanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pointerDown(pointerEvent(*this, *event, 2));
}

void ProjectCanvasView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons().testFlag(Qt::LeftButton)) pointerDragged(pointerEvent(*this, *event, 1));
}

void ProjectCanvasView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pointerUp(pointerEvent(*this, *event, 1));
}

void ProjectCanvasView::keyPressEvent(QKeyEvent* event) {
  if (!handleKey(event->key(), event->modifiers(), event->text())) QWidget::keyPressEvent(event);
}

bool ProjectCanvasView::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  const bool command = modifiers.testFlag(Qt::ControlModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  const bool exactlyCommand = command && !(modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier));
  const QChar letter = key >= Qt::Key_A && key <= Qt::Key_Z ? QChar('a' + (key - Qt::Key_A)) : QChar();
  if (command && letter == u's') {
    if (onSave) onSave();
    return true;
  }
  if (command && letter == u'c') {
    if (onCopy) onCopy();
    return true;
  }
  // The Edit menu's Paste takes Ctrl+V first where the window carries it; without it the key lands here.
  if (exactlyCommand && letter == u'v') {
    paste();
    return true;
  }
  if (command && letter == u'z') {
    shift ? redo() : undo();
    return true;
  }
  if (exactlyCommand && letter == u'd') {
    duplicateSelection();
    return true;
  }
  if (exactlyCommand && (letter == u'r' || letter == u'l')) {
    turnImage(letter == u'r' ? ImageTurn::right : ImageTurn::left);
    return true;
  }
  const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (isReturn && isCropping_) {
    setCropping(false);
    return true;
  }
  if (isReturn) {
    if (auto selected = selectedItem(); selected && selected->tool == AnnotationTool::text) {
      beginEditing(*selected);
      return true;
    }
  }
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    if (isCropping_) {
      setCrop(std::nullopt);
    } else {
      deleteSelection();
    }
    return true;
  }
  if (key == Qt::Key_Escape) {
    if (isCropping_) {
      setCropping(false);
    } else if (!tool_) {
      select(std::nullopt);
    } else {
      setTool(std::nullopt);
    }
    return true;
  }
  if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
    if (selectedItem()) return nudgeSelection(key, shift ? 10 : 1);
  }
  if (modifiers & blockingModifiers) return false;
  if (letter == u'v') {
    setTool(std::nullopt);
    setCropping(false);
    return true;
  }
  if (letter == u'c') {
    setCropping(true);
    return true;
  }
  if (!letter.isNull()) {
    if (auto tool = toolForLetter(letter)) {
      setTool(tool);
      return true;
    }
  }
  if (key >= Qt::Key_1 && key <= Qt::Key_9) {
    const int number = key - Qt::Key_0;
    if (number <= 7) {
      applyPaletteColor(number - 1);
      return true;
    }
    return false;
  }
  if (key == Qt::Key_BracketLeft || key == Qt::Key_BracketRight) {
    stepSize(key == Qt::Key_BracketRight);
    return true;
  }
  Q_UNUSED(text);
  return false;
}

bool ProjectCanvasView::nudgeSelection(int key, double step) {
  const auto selected = selectedItem();
  if (!selected) return false;
  QPointF offset;
  switch (key) {
    case Qt::Key_Left: offset = {-step, 0}; break;
    case Qt::Key_Right: offset = {step, 0}; break;
    case Qt::Key_Down: offset = {0, -step}; break;
    case Qt::Key_Up: offset = {0, step}; break;
    default: return false;
  }
  const EditState before = snapshot();
  const AnnotationItem moved = selected->offset(offset);
  document_.annotations[*indexOf(moved.id)] = moved;
  recordEdit(before, L10n::localized(QStringLiteral("Move")), std::vector{*selected, moved});
  return true;
}

void ProjectCanvasView::contextMenuEvent(QContextMenuEvent* event) {
  const QPointF point = viewToImage(viewPoint(event->pos()));
  if (isCropping_ || !item(point)) {
    event->ignore();
    return;
  }
  showContextMenu(event->globalPos(), point);
}

void ProjectCanvasView::showContextMenu(QPoint globalPos, QPointF point) {
  const auto hit = item(point);
  if (!hit) return;
  select(hit->id);
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("editor.canvas.contextMenu"));
  menu->addAction(L10n::localized(QStringLiteral("Bring to Front")), this, [this] {
    if (selectedID_) moveItem(*selectedID_, int(document_.annotations.size()) - 1);
  });
  menu->addAction(L10n::localized(QStringLiteral("Send to Back")), this, [this] {
    if (selectedID_) moveItem(*selectedID_, 0);
  });
  if (hit->tool == AnnotationTool::text)
    menu->addAction(L10n::localized(QStringLiteral("Edit Text")), this, [this] {
      if (auto selected = selectedItem()) beginEditing(*selected);
    });
  menu->addSeparator();
  menu->addAction(L10n::localized(QStringLiteral("Delete")), this, [this] { deleteSelection(); });
  menu->popup(globalPos);
}

// Pasting and dropping pictures.

bool ProjectCanvasView::canAcceptDrop(const QMimeData* data, QObject* source) const {
  if (isTurning_ || !data) return false;
  // Drags that start inside the editor's own window (its layers, its drag-out handle) are not pictures to add,
  // and neither is one that may only leave the application.
  if (auto* widget = qobject_cast<QWidget*>(source); widget && widget->window() == window()) return false;
  if (LeavingDrag::isMarked(data)) return false;
  return ImageLayer::canRead(*data);
}

void ProjectCanvasView::dragEnterEvent(QDragEnterEvent* event) {
  if (canAcceptDrop(event->mimeData(), event->source())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ProjectCanvasView::dragMoveEvent(QDragMoveEvent* event) {
  if (canAcceptDrop(event->mimeData(), event->source())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ProjectCanvasView::dropEvent(QDropEvent* event) {
  if (!performDragOperation(event->mimeData(), event->source(), event->position())) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

bool ProjectCanvasView::performDragOperation(const QMimeData* data, QObject* source, QPointF widgetPosition) {
  if (!canAcceptDrop(data, source)) return false;
  if (!addImage(ImageLayer::read(*data), viewToImage(viewPoint(widgetPosition)))) return false;
  setFocus();
  return true;
}

bool ProjectCanvasView::canPaste() const {
  const QMimeData* data = clipboardData ? clipboardData() : nullptr;
  return !isTurning_ && data && ImageLayer::canRead(*data);
}

void ProjectCanvasView::paste() {
  const QMimeData* data = clipboardData ? clipboardData() : nullptr;
  if (!data || !addImage(ImageLayer::read(*data))) playBeep();
}

bool ProjectCanvasView::addImage(const std::vector<QByteArray>& pictures, std::optional<QPointF> at) {
  if (isTurning_) return false;
  finishTextEditing();
  if (isCropping_) setCropping(false);
  const QSizeF logical = document_.logicalSize;
  const QPointF c = at.value_or(QPointF(logical.width() / 2, logical.height() / 2));
  const QSizeF bound(4 * std::max(400.0, logical.width()), 4 * std::max(400.0, logical.height()));
  std::vector<AnnotationItem> added;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const QPointF center(c.x() + 24.0 * double(i), c.y() - 24.0 * double(i));
    if (auto item = ImageLayer::makeItem(pictures[i], pixelScale_, bound, center)) added.push_back(*item);
  }
  if (added.empty()) return false;
  const EditState before = snapshot();
  std::vector<QRectF> rects;
  for (const AnnotationItem& item : added) {
    document_.annotations.push_back(item);
    rects.push_back(item.rect());
  }
  growCanvas(rects);
  select(added.back().id);
  recordEdit(before, L10n::localized(QStringLiteral("Add Image")));
  return true;
}

}  // namespace pictavo
