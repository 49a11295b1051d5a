// Style commands, keyboard colour and size steps, and delete, duplicate and reorder.
#include "annotate/annotation_tool_style.h"
#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/project_canvas_view.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/announcement.h"

#include <cmath>

namespace pictavo {

namespace {

constexpr double fontSteps[] = {8, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 42, 48, 56, 64, 72, 96, 120, 144, 160};

bool isRedaction(AnnotationTool tool) { return tool == AnnotationTool::mosaic || tool == AnnotationTool::blur; }

}  // namespace

void ProjectCanvasView::rememberToolStyle(const StyleChange& change) {
  std::optional<AnnotationTool> target;
  if (editingID_) {
    target = AnnotationTool::text;
  } else if (auto selected = selectedItem()) {
    target = selected->tool;
  } else {
    target = tool_;
  }
  if (target == AnnotationTool::image) return;
  AnnotationToolStyles styles = AnnotationToolStyleTable::read(*settings_);
  std::vector<AnnotationTool> tools;
  if (target) {
    tools.push_back(*target);
  } else {
    for (AnnotationTool tool : allCases<AnnotationTool>()) tools.push_back(tool);
  }
  for (AnnotationTool tool : tools) {
    AnnotationToolStyle& style = styles[tool];
    if (change.color) style.color = ColorCode::hexString(*change.color);
    if (change.size) {
      style.size = change.size;
      style.fontSize.reset();
    }
    if (change.fill) style.fill = change.fill;
    if (change.arrow) style.arrowStyle = change.arrow;
    if (change.text) style.textStyle = change.text;
    if (change.step) style.stepStyle = change.step;
    if (change.mosaic) style.mosaicShape = change.mosaic;
    if (change.spotlight) style.spotlightShape = change.spotlight;
    if (change.strength) style.strength = change.strength;
  }
  AnnotationToolStyleTable::write(*settings_, styles);
}

void ProjectCanvasView::applyStyle(const StyleChange& change) {
  const auto selected = selectedItem();
  if (change.color) color_ = *change.color;
  if (change.size) {
    strokeSize_ = *change.size;
    const auto styleTool = selected ? std::optional(selected->tool) : tool_;
    if (styleTool == AnnotationTool::text || textEditor_) fontSize_.reset();
  }
  if (change.fill) fill_ = *change.fill;
  if (change.arrow) arrowStyle_ = *change.arrow;
  if (change.text) textStyle_ = *change.text;
  if (change.step) stepStyle_ = *change.step;
  if (change.mosaic) mosaicShape_ = *change.mosaic;
  if (change.spotlight) spotlightShape_ = *change.spotlight;
  if (change.strength) {
    strength_ = *change.strength;
    requestPreviews();
  }
  rememberToolStyle(change);
  if (textEditor_ && editingID_) {
    if (auto index = indexOf(*editingID_)) {
      AnnotationItem& edited = document_.annotations[*index];
      if (change.color) edited.color = RgbaColor::fromQColor(*change.color);
      if (change.size) {
        edited.size = *change.size;
        edited.fontSize.reset();
      }
      if (change.text) edited.textStyle = *change.text;
      textEditor_->apply(edited, magnification_);
      layoutTextEditor();
      return;
    }
  }
  if (!selected) {
    if (onStateChange) onStateChange();
    return;
  }
  const EditState before = snapshot();
  AnnotationItem item = *selected;
  if (change.color && AnnotationTools::usesColor(item.tool)) item.color = RgbaColor::fromQColor(*change.color);
  if (change.size && (item.size != *change.size || item.fontSize)) {
    item.size = *change.size;
    item.fontSize.reset();
    item.highlightHeight.reset();
  }
  if (change.fill && AnnotationTools::supportsFill(item.tool)) item.fill = *change.fill;
  if (change.arrow && item.tool == AnnotationTool::arrow) item.arrowStyle = *change.arrow;
  if (change.text && item.tool == AnnotationTool::text) item.textStyle = *change.text;
  if (change.step && item.tool == AnnotationTool::step) item.stepStyle = *change.step;
  if (change.spotlight && item.tool == AnnotationTool::spotlight) item.spotlightShape = *change.spotlight;
  if (change.strength && isRedaction(item.tool)) item.strength = *change.strength;
  document_.annotations[*indexOf(item.id)] = item;
  recordEdit(before, L10n::localized(QStringLiteral("Change Style")), std::vector{*selected, item});
}

void ProjectCanvasView::setFontSize(double size) {
  const double rounded = std::clamp(std::round(size), AnnotationItem::minimumFontSize, AnnotationItem::maximumFontSize);
  fontSize_ = rounded;
  AnnotationToolStyles styles = AnnotationToolStyleTable::read(*settings_);
  styles[AnnotationTool::text].fontSize = rounded;
  AnnotationToolStyleTable::write(*settings_, styles);
  if (textEditor_ && editingID_) {
    if (auto index = indexOf(*editingID_)) {
      document_.annotations[*index].fontSize = rounded;
      textEditor_->apply(document_.annotations[*index], magnification_);
      layoutTextEditor();
      return;
    }
  }
  const auto selected = selectedItem();
  if (selected && selected->tool == AnnotationTool::text && selected->resolvedFontSize() != rounded) {
    const EditState before = snapshot();
    AnnotationItem item = *selected;
    item.fontSize = rounded;
    document_.annotations[*indexOf(item.id)] = item;
    recordEdit(before, L10n::localized(QStringLiteral("Font Size")), std::vector{*selected, item});
    return;
  }
  if (onStateChange) onStateChange();
}

void ProjectCanvasView::announce(const QString& text) { pictavo::announce(this, text, AnnouncementPriority::high); }

bool ProjectCanvasView::applyPaletteColor(int index) {
  const auto& palette = Theme::annotationPalette();
  if (index < 0 || index >= int(palette.size())) return false;
  const auto selected = selectedItem();
  const auto checked = selected ? std::optional(selected->tool) : tool_;
  if (isCropping_ || (checked && !AnnotationTools::usesColor(*checked))) {
    playBeep();
    return false;
  }
  const auto& entry = palette[std::size_t(index)];
  color_ = entry.color;
  StyleChange change;
  change.color = entry.color;
  rememberToolStyle(change);
  std::optional<AnnotationItem> edited;
  if (textEditor_ && editingID_) {
    if (auto at = indexOf(*editingID_)) {
      document_.annotations[*at].color = RgbaColor::fromQColor(entry.color);
      textEditor_->apply(document_.annotations[*at], magnification_);
      layoutTextEditor();
      edited = document_.annotations[*at];
    }
  }
  if (!edited) {
    if (selected) {
      const EditState before = snapshot();
      AnnotationItem item = *selected;
      if (AnnotationTools::usesColor(item.tool)) item.color = RgbaColor::fromQColor(entry.color);
      document_.annotations[*indexOf(item.id)] = item;
      recordEdit(before, L10n::localized(QStringLiteral("Change Style")), std::vector{*selected, item});
    } else if (onStateChange) {
      onStateChange();
    }
  }
  announce(entry.name);
  return true;
}

bool ProjectCanvasView::stepSize(bool up) {
  std::optional<AnnotationItem> target;
  if (editingID_) {
    if (auto index = indexOf(*editingID_)) target = document_.annotations[*index];
  } else {
    target = selectedItem();
  }
  const std::optional<AnnotationTool> tool = target ? std::optional(target->tool) : tool_;
  const bool redactionBox = tool == AnnotationTool::mosaic &&
                            (target ? target->hasBoxHandles() : mosaicShape_ == MosaicShape::rectangle);
  if (isCropping_ || tool == AnnotationTool::spotlight || tool == AnnotationTool::image) {
    playBeep();
    return false;
  }
  const int direction = up ? 1 : -1;
  if (tool && (redactionBox || tool == AnnotationTool::blur)) {
    const int raw = int(rawValue(target ? target->strength : strength_)) + direction;
    const auto next = enumFromRaw<RedactionStrength>(raw);
    if (!next) {
      playBeep();
      return false;
    }
    StyleChange change;
    change.strength = next;
    applyStyle(change);
    announce(title(*next));
    return true;
  }
  if (tool == AnnotationTool::text) {
    const double currentSize = target ? target->resolvedFontSize() : fontSize_.value_or(StrokeSizes::fontSize(strokeSize_));
    std::optional<double> next;
    for (double size : fontSteps) {
      if (up && size > currentSize) {
        next = size;
        break;
      }
      if (!up && size < currentSize) next = size;
    }
    if (!next) {
      playBeep();
      return false;
    }
    setFontSize(*next);
    announce(L10n::localized(QStringLiteral("%d pt"), {std::int64_t(*next)}));
    return true;
  }
  const int raw = int(rawValue(target ? target->size : strokeSize_)) + direction;
  const auto next = enumFromRaw<StrokeSize>(raw);
  if (!next) {
    playBeep();
    return false;
  }
  StyleChange change;
  change.size = next;
  applyStyle(change);
  if (tool == AnnotationTool::step) {
    static const char* names[] = {"Small", "Medium", "Large"};
    announce(L10n::localized(QString::fromLatin1(names[raw])));
  } else {
    announce(title(*next));
  }
  return true;
}

void ProjectCanvasView::deleteSelection() {
  finishTextEditing();
  const auto selected = selectedItem();
  if (!selected) return;
  const EditState before = snapshot();
  std::erase_if(document_.annotations, [&](const AnnotationItem& item) { return item.id == selected->id; });
  setSelectedID(std::nullopt);
  recordEdit(before, L10n::localized(QStringLiteral("Delete")), std::vector{*selected});
}

void ProjectCanvasView::duplicateSelection() {
  finishTextEditing();
  const auto selected = selectedItem();
  if (!selected) return;
  const EditState before = snapshot();
  const QRectF area = isCropping_ ? QRectF(QPointF(0, 0), document_.logicalSize) : document_.contentRect();
  AnnotationItem copy = selected->offset(QPointF(16, -16));
  if (!area.contains(copy.bounds())) copy = selected->offset(QPointF(-16, 16));
  copy.id = QUuid::createUuid();
  const int index = *indexOf(selected->id);
  document_.annotations.insert(document_.annotations.begin() + index + 1, copy);
  setSelectedID(copy.id);
  recordEdit(before, L10n::localized(QStringLiteral("Duplicate")), std::vector{copy});
}

void ProjectCanvasView::moveItem(const QUuid& id, int index) {
  finishTextEditing();
  const auto from = indexOf(id);
  if (!from) return;
  const int target = std::clamp(index, 0, int(document_.annotations.size()) - 1);
  if (target == *from) return;
  const EditState before = snapshot();
  const AnnotationItem item = document_.annotations[*from];
  document_.annotations.erase(document_.annotations.begin() + *from);
  document_.annotations.insert(document_.annotations.begin() + target, item);
  recordEdit(before, L10n::localized(QStringLiteral("Reorder")), std::vector{item});
}

}  // namespace pictavo
