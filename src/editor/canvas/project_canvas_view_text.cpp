// Typing a text annotation in place: one undo step for everything typed while the editor is open.
#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/project_canvas_view.h"
#include "foundation/l10n/l10n.h"

#include <QApplication>
#include <QFontMetricsF>

#include <cmath>

namespace pictavo {

namespace {

double firstLineHeight(const AnnotationItem& item) {
  return annotationLineHeight(item) + 2 * item.textInsets().height();
}

bool sameTexts(const std::vector<AnnotationItem>& a, const std::vector<AnnotationItem>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const AnnotationItem &x = a[i], &y = b[i];
    if (x.id != y.id || x.text != y.text || x.startPoint != y.startPoint || x.color != y.color ||
        x.size != y.size || x.textStyle != y.textStyle || x.textWidth != y.textWidth)
      return false;
  }
  return true;
}

}  // namespace

void ProjectCanvasView::setEditingText(const QString& text) {
  if (!editingID_) return;
  const auto index = indexOf(*editingID_);
  if (!index) return;
  document_.annotations[*index].text = text;
  layoutTextEditor();
}

void ProjectCanvasView::beginText(QPointF at) {
  AnnotationItem::Options options;
  options.textStyle = textStyle_;
  AnnotationItem item(AnnotationTool::text, RgbaColor::fromQColor(color_), strokeSize_, at, at, options);
  item.fontSize = fontSize_;
  const double h = firstLineHeight(item);
  item.startPoint = item.endPoint = QPointF(at.x(), at.y() - h / 2);
  finishTextEditing();
  const EditState before = snapshot();
  document_.annotations.push_back(item);
  editingBefore_ = before;
  editingTop_ = at.y() + h / 2;
  beginEditing(item);
}

void ProjectCanvasView::beginText(const QRectF& box) {
  const QPointF start(box.left(), box.bottom());
  AnnotationItem::Options options;
  options.textStyle = textStyle_;
  options.textWidth = std::max(box.width(), AnnotationItem::minimumTextWidth);
  AnnotationItem item(AnnotationTool::text, RgbaColor::fromQColor(color_), strokeSize_, start, start, options);
  item.fontSize = fontSize_;
  finishTextEditing();
  const EditState before = snapshot();
  document_.annotations.push_back(item);
  editingBefore_ = before;
  editingTop_ = box.bottom();
  beginEditing(item);
}

void ProjectCanvasView::beginEditing(const AnnotationItem& given) {
  // A new text arrives with its snapshot and top already set; an existing one takes them now.
  const bool fresh = editingBefore_ && !textEditor_;
  if (!fresh) finishTextEditing();
  const auto index = indexOf(given.id);
  if (!index || document_.annotations[*index].tool != AnnotationTool::text) {
    editingBefore_.reset();
    return;
  }
  const AnnotationItem& item = document_.annotations[*index];
  if (!fresh) {
    editingBefore_ = snapshot();
    editingTop_ = item.startPoint.y() + item.textBoxSize().height();
  }
  editingID_ = item.id;
  setSelectedID(item.id);
  auto* editor = new AnnotationTextView(item, magnification_, this);
  std::weak_ptr<bool> alive = alive_;
  editor->onFinish = [this, alive] {
    if (alive.lock()) finishTextEditing();
  };
  editor->onTextChange = [this, alive](const QString& text) {
    if (alive.lock()) setEditingText(text);
  };
  textEditor_ = editor;
  editorFrame_ = QRectF();
  layoutTextEditor();
  updateSelectionOverlay();
  editor->show();
  editor->setFocus();
  invalidate({item});
  if (onStateChange) onStateChange();
}

void ProjectCanvasView::finishTextEditing() {
  if (!textEditor_ || !editingID_ || !editingBefore_) return;
  AnnotationTextView* editor = textEditor_;
  const QUuid id = *editingID_;
  const EditState before = *editingBefore_;
  textEditor_ = nullptr;
  editingID_.reset();
  editingBefore_.reset();
  const double grow = 6 / magnification_;
  invalidateView(editorFrame_.adjusted(-grow, -grow, grow, grow));
  editorFrame_ = QRectF();
  const QString text = editor->toPlainText();
  // Read before the editor hides: a click on another control (the font size, a title) keeps the keyboard there.
  QWidget* focus = QApplication::focusWidget();
  const bool takesFocus = !focus || focus == editor || focus == window();
  editor->onFinish = nullptr;
  editor->onTextChange = nullptr;
  editor->hide();
  editor->deleteLater();
  std::vector<AnnotationItem> changed;
  for (const AnnotationItem& item : before.annotations)
    if (item.id == id) changed.push_back(item);
  if (auto index = indexOf(id)) {
    document_.annotations[*index].text = text;
    // Placing the editor may have nudged an unchanged text by a rounding of its line height.
    for (const AnnotationItem& old : before.annotations)
      if (old.id == id && old.text == text) document_.annotations[*index].startPoint = old.startPoint;
    if (text.trimmed().isEmpty()) {
      changed.push_back(document_.annotations[*index]);
      document_.annotations.erase(document_.annotations.begin() + *index);
      if (selectedID_ == id) setSelectedID(std::nullopt);
    } else {
      changed.push_back(document_.annotations[*index]);
    }
  }
  if (sameTexts(before.annotations, document_.annotations)) {
    invalidate(changed);
  } else {
    recordEdit(before, L10n::localized(QStringLiteral("Text")), changed);
  }
  if (takesFocus) setFocus();
  updateSelectionOverlay();
  if (onStateChange) onStateChange();
}

}  // namespace pictavo
