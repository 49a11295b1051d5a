// The tool bar's requirements as ScreenshotCanvasModel answers them.
#include "annotate/annotation_tool_style.h"
#include "capture/session/model/screenshot_canvas_model.h"

namespace pictavo {

namespace {

void rememberStrength(AppSettings& settings, AnnotationTool tool, RedactionStrength strength) {
  AnnotationToolStyles styles = AnnotationToolStyleTable::read(settings);
  styles[tool].strength = strength;
  AnnotationToolStyleTable::write(settings, styles);
}

bool isRedaction(std::optional<AnnotationTool> tool) {
  return tool == AnnotationTool::mosaic || tool == AnnotationTool::blur;
}

}  // namespace

void ScreenshotCanvasModel::toolbarDidSelectTool(std::optional<AnnotationTool> tool) {
  requestScreenImageIfNeeded(tool);
  commitTextEditing();
  if (tool) selectedAnnotationID_.reset();
  if (isRedaction(tool) && chrome_.toolbar) {
    const auto remembered = AnnotationToolStyleTable::remembered(settings_, *tool).strength;
    chrome_.toolbar->setStrength(remembered.value_or(RedactionStrength::medium));
  }
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

void ScreenshotCanvasModel::toolbarDidSelectSize(StrokeSize size) {
  if (isEditingText() && chrome_.textEditor) chrome_.textEditor->setTextEditorSize(size);
  applySize(size);
  if (chrome_.refresh) chrome_.refresh->redraw();
}

void ScreenshotCanvasModel::toolbarDidSelectColor(const QColor& color) {
  if (isEditingText() && chrome_.textEditor) chrome_.textEditor->setTextEditorColor(color);
  applyColor(RgbaColor::fromQColor(color));
  if (chrome_.refresh) chrome_.refresh->redraw();
}

void ScreenshotCanvasModel::toolbarDidSelectOption(const ToolbarOption& option) {
  if (const auto* fill = std::get_if<FillStyle>(&option)) applyFill(*fill);
  if (const auto* arrow = std::get_if<ArrowStyle>(&option)) applyArrowStyle(*arrow);
  if (const auto* text = std::get_if<TextStyle>(&option)) {
    if (isEditingText() && chrome_.textEditor) chrome_.textEditor->setTextEditorStyle(*text);
    applyTextStyle(*text);
  }
  if (const auto* step = std::get_if<StepStyle>(&option)) applyStepStyle(*step);
  if (const auto* spotlight = std::get_if<SpotlightShape>(&option)) applySpotlightShape(*spotlight);
  if (std::holds_alternative<MosaicShape>(option) && chrome_.refresh) chrome_.refresh->updateChrome(true);
  if (const auto* strength = std::get_if<RedactionStrength>(&option)) {
    applyStrength(*strength);
    const auto styleTool = chrome_.toolbar ? chrome_.toolbar->styleTool() : std::nullopt;
    if (isRedaction(styleTool)) rememberStrength(settings_, *styleTool, *strength);
  }
  if (std::holds_alternative<SnapToText>(option) && chrome_.toolbar) {
    settings_.setHighlighterSnapsToText(chrome_.toolbar->style().snapsToText);
    if (chrome_.refresh) chrome_.refresh->updateChrome(true);
  }
  if (chrome_.refresh) chrome_.refresh->redraw();
}

void ScreenshotCanvasModel::toolbarDidCancel() {
  commitTextEditing();
  if (delegate_) delegate_->canvasDidCancel();
}

}  // namespace pictavo
