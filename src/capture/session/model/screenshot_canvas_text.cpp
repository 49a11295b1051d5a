// Text boxes on ScreenshotCanvasModel: the text tool's press, drag and release, opening the overlay's text
// editor, committing what was typed, and spoken labels arriving while the canvas is annotated.
#include "capture/session/model/screenshot_canvas_model.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {
constexpr double minimumTextBoxDrag = 10;
constexpr double boxStyleLift = 4;
}  // namespace

void ScreenshotCanvasModel::dragCreatingText(const CanvasDrag::CreatingText& drag, QPointF c) {
  const QRectF& area = selectionRect_;
  const double x = std::clamp(c.x(), area.x(), area.x() + area.width());
  const double y = std::clamp(c.y(), area.y(), area.y() + area.height());
  std::optional<QRectF> box;
  // Only the width decides: a flat box still wraps its text.
  if (std::abs(x - drag.origin.x()) >= minimumTextBoxDrag) {
    box = QRectF(std::min(x, drag.origin.x()), std::min(y, drag.origin.y()), std::abs(x - drag.origin.x()),
                 std::abs(y - drag.origin.y()));
  }
  dragMode_ = CanvasDrag::CreatingText{drag.origin, box};
  if (chrome_.refresh) chrome_.refresh->redraw();
}

void ScreenshotCanvasModel::releaseCreatingText(CanvasDrag::CreatingText drag) {
  dragMode_ = CanvasDrag::None{};
  if (drag.box) {
    if (chrome_.refresh) chrome_.refresh->redraw();
    beginTextEditing(0, true, std::max(drag.box->width(), AnnotationItem::minimumTextWidth), true,
                     QPointF(drag.box->x(), drag.box->y() + drag.box->height()));
  } else {
    beginTextEditing(0, true, std::nullopt, false, drag.origin);
  }
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

void ScreenshotCanvasModel::beginTextEditing(std::size_t index, bool isNew, std::optional<double> width,
                                             bool hasBox, QPointF at) {
  commitTextEditing();
  if (!chrome_.textEditor) return;
  if (!isNew && (index >= annotations_.count() || annotations_.at(index).tool != AnnotationTool::text)) return;
  const ToolbarStyle style = chrome_.toolbar ? chrome_.toolbar->style() : ToolbarStyle{};
  CanvasTextEditorSetup setup{style.color, style.size, style.textStyle, width, at.x(), at.y(), {}};
  TextEditing editing{std::nullopt, std::nullopt, annotations_.snapshot()};
  if (isNew && !hasBox) {
    AnnotationItem::Options options;
    options.textStyle = style.textStyle;
    const AnnotationItem prototype(AnnotationTool::text, RgbaColor::fromQColor(style.color), style.size, at, at,
                                   options);
    const QFontMetricsF metrics(prototype.font());
    // The click lands in the middle of the first line, which stays inside the selection.
    double top = at.y() + (metrics.ascent() + metrics.descent()) / 2;
    if (TextStyles::drawsBox(style.textStyle)) top += boxStyleLift;
    setup.top = std::min(top, selectionRect_.y() + selectionRect_.height());
    setup.wrapWidth.reset();
  } else if (!isNew) {
    const AnnotationItem item = annotations_.at(index);
    setup = {item.color.toQColor(), item.size, item.textStyle, item.textWidth, item.startPoint.x(),
             item.startPoint.y() + item.textBoxSize().height(), item.text};
    editing.index = index;
    editing.id = item.id;
    // Out of the list while typed; the commit puts it back where it stood.
    annotations_.remove(index);
    if (chrome_.toolbar) {
      ToolbarStyle shown = chrome_.toolbar->style();
      shown.color = setup.color;
      shown.size = setup.size;
      shown.textStyle = setup.style;
      chrome_.toolbar->setSelectedColor(setup.color);
      chrome_.toolbar->setSelectedSize(setup.size);
      chrome_.toolbar->setStyleTool(AnnotationTool::text, shown);
    }
  }
  textEditing_ = std::move(editing);
  chrome_.textEditor->openTextEditor(setup);
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

void ScreenshotCanvasModel::commitTextEditing() {
  if (!textEditing_) {
    if (chrome_.toolbar && chrome_.toolbar->isEditingText()) chrome_.toolbar->commitTextEditing();
    return;
  }
  TextEditing editing = std::move(*std::exchange(textEditing_, std::nullopt));
  const CanvasTextEditorContents contents =
      chrome_.textEditor ? chrome_.textEditor->textEditorContents() : CanvasTextEditorContents{};
  const QString text = contents.text.trimmed();
  if (!text.isEmpty()) {
    AnnotationItem::Options options;
    options.text = text;
    options.textStyle = contents.style;
    options.textWidth = contents.wrapWidth;
    AnnotationItem item(AnnotationTool::text, RgbaColor::fromQColor(contents.color), contents.size, {}, {},
                        options);
    if (editing.id) item.id = *editing.id;
    // The box hangs from the editor's top edge.
    item.startPoint = QPointF(contents.left, contents.top - item.textBoxSize().height());
    item.endPoint = item.startPoint;
    const QUuid id = item.id;
    annotations_.recordStep(std::move(editing.snapshot));
    if (editing.index) {
      annotations_.insert(std::min(*editing.index, annotations_.count()), std::move(item));
    } else {
      annotations_.append(std::move(item));
    }
    selectedAnnotationID_ = id;
  } else if (editing.index) {
    // An emptied text stays removed, as one step that brings it back.
    annotations_.recordStep(std::move(editing.snapshot));
  }
  if (chrome_.textEditor) chrome_.textEditor->closeTextEditor();
  annotationsChanged();
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

void ScreenshotCanvasModel::textEditorDidResize() {
  if (chrome_.refresh) chrome_.refresh->updateChrome(false);
}

void ScreenshotCanvasModel::insertSpokenLabel(const AnnotationItem& label) {
  annotations_.recordStep(textEditing_ ? textEditing_->snapshot : annotations_.snapshot());
  annotations_.append(label);
  // Committing the text being typed keeps the label.
  if (textEditing_) textEditing_->snapshot.push_back(annotations_.snapshot().back());
  annotationsChanged();
}

std::optional<AnnotationTool> ScreenshotCanvasModel::spokenLabelTool() const {
  return isSelectionLocked_ ? selectedTool() : std::nullopt;
}

}  // namespace pictavo
