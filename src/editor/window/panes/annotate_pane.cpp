#include "editor/window/panes/annotate_pane.h"

#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editor_colors.h"
#include "editor/window/editor_text.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "editor/window/panes/layers_table.h"
#include "foundation/raw_value.h"
#include "foundation/theme/color_code.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "pins/screen_color_picker.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {
namespace {

QWidget* annotateRow(const QList<QWidget*>& views, int spacing, std::optional<int> stretchAt = std::nullopt) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (int i = 0; i < views.size(); ++i) {
    if (stretchAt && *stretchAt == i) layout->addStretch(1);
    layout->addWidget(views[i], 0, Qt::AlignVCenter);
  }
  if (stretchAt && *stretchAt == views.size()) layout->addStretch(1);
  return row;
}

int annotateSegmentOf(EditorAnnotatePane::Part part, const std::optional<AnnotationItem>& selected,
                      const ProjectCanvasView& canvas);

}  // namespace

EditorAnnotatePane::EditorAnnotatePane(ProjectCanvasView& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
  sampler = [](std::function<void(std::optional<QColor>)> done) { ScreenColorPicker::pick(std::move(done)); };
  setObjectName(QStringLiteral("editor.pane.annotate"));

  views_.titleLabel = makeLabel(QString(), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::bold);
  views_.titleLabel->setObjectName(QStringLiteral("editor.style.title"));
  views_.statusLabel = makeLabel(QString(), 12, Theme::textSecondary());
  views_.statusLabel->setObjectName(QStringLiteral("editor.style.status"));

  auto* section = new QWidget;
  views_.styleSection = section;
  sectionLayout_ = new QVBoxLayout(section);
  sectionLayout_->setContentsMargins(16, 16, 16, 16);
  sectionLayout_->setSpacing(14);
  sectionLayout_->addWidget(annotateRow({views_.titleLabel, views_.statusLabel}, 8, 1));
  buildColorBlock();
  sectionLayout_->addWidget(views_.colorBlock);
  buildSizeRow();
  sectionLayout_->addWidget(views_.sizeRow);

  auto* pane = new QVBoxLayout(this);
  pane->setContentsMargins(0, 0, 0, 0);
  pane->setSpacing(0);
  pane->addWidget(section);
  pane->addWidget(makePlainCard(Theme::separator()));
  pane->itemAt(1)->widget()->setFixedHeight(1);
  buildLayersSection(pane);
  refresh();
}

EditorAnnotatePane::~EditorAnnotatePane() { releaseColorPanel(); }

void EditorAnnotatePane::buildSizeRow() {
  QStringList titles;
  for (const StrokeSize size : allCases<StrokeSize>()) titles << title(size);
  views_.sizeControl = new SegmentedControl(titles);
  views_.sizeControl->setMinimumWidth(156);
  views_.sizeControl->setAccessibleName(editorText("Size"));
  views_.sizeControl->setToolTip(editorText("[ and ] change the size"));
  views_.sizeControl->setObjectName(QStringLiteral("editor.style.size"));
  views_.sizeControl->onChosen = [this] { sizeChosen(); };
  views_.sizeLabel = makeLabel(editorText("Stroke"), 12, Theme::textSecondary());
  views_.sizeRow = annotateRow({views_.sizeLabel, views_.sizeControl}, 12, 1);
}

QWidget* EditorAnnotatePane::part(Part which) const {
  const auto found = parts_.find(which);
  return found == parts_.end() ? nullptr : found->second;
}

bool EditorAnnotatePane::isPartShown(Part which) const {
  QWidget* view = part(which);
  return view && !view->isHidden();
}

bool EditorAnnotatePane::setPart(Part which, bool visible) {
  if (QWidget* view = part(which)) {
    view->setVisible(visible);
    return visible;
  }
  if (!visible) return false;
  QWidget* view = makePart(which);
  int before = 0;
  for (const auto& [built, _] : parts_) {
    if (static_cast<int>(built) < static_cast<int>(which)) ++before;
  }
  // Header, colour block and size row stay first; the parts follow in their own order.
  sectionLayout_->insertWidget(3 + before, view);
  parts_[which] = view;
  view->show();
  return true;
}

std::vector<EditorAnnotatePane::Part> EditorAnnotatePane::partsInOrder() const {
  std::vector<Part> order;
  for (int i = 0; i < sectionLayout_->count(); ++i) {
    QWidget* view = sectionLayout_->itemAt(i)->widget();
    for (const auto& [which, built] : parts_) {
      if (built == view) order.push_back(which);
    }
  }
  return order;
}

void EditorAnnotatePane::refresh() {
  const std::optional<AnnotationItem> selected = canvas_.selectedItem();
  const std::optional<AnnotationTool> tool = selected ? std::optional(selected->tool) : canvas_.tool();
  const bool cropping = canvas_.isCropping();

  if (selected) views_.titleLabel->setText(title(selected->tool));
  else if (canvas_.tool()) views_.titleLabel->setText(title(*canvas_.tool()));
  else views_.titleLabel->setText(cropping ? editorText("Crop") : editorText("Style"));
  if (selected) views_.statusLabel->setText(L10n::localized(QStringLiteral("%d selected"), {1}));
  else views_.statusLabel->setText(canvas_.tool() ? editorText("New annotations") : editorText("Nothing selected"));

  refreshColors(ColorCode::hexString(subjectColor()));
  views_.colorBlock->setVisible(AnnotationTools::usesColor(tool) && !cropping);

  const bool boxMosaic = tool == AnnotationTool::mosaic &&
                         (selected ? selected->hasBoxHandles() : canvas_.mosaicShape() == MosaicShape::rectangle);
  const bool noSize = tool == AnnotationTool::blur || tool == AnnotationTool::spotlight || tool == AnnotationTool::image;
  views_.sizeRow->setVisible(!noSize && !boxMosaic && !cropping);
  const StrokeSize size = selected ? selected->size : canvas_.strokeSize();
  views_.sizeControl->setSelectedSegment(static_cast<int>(rawValue(size)));

  if (tool == AnnotationTool::text) {
    const double fontSize = selected ? selected->resolvedFontSize()
                                     : canvas_.fontSize().value_or(StrokeSizes::fontSize(canvas_.strokeSize()));
    int segment = -1;
    for (const StrokeSize candidate : allCases<StrokeSize>()) {
      if (StrokeSizes::fontSize(candidate) == fontSize) {
        segment = static_cast<int>(rawValue(candidate));
        break;
      }
    }
    views_.sizeControl->setSelectedSegment(segment);
    if (setPart(Part::fontSize, !cropping)) {
      // Typing goes on undisturbed while the canvas changes.
      if (!views_.fontSizeField->hasFocus()) {
        views_.fontSizeField->setText(QString::number(static_cast<long long>(std::trunc(fontSize))));
      }
      const QSignalBlocker quiet(views_.fontSizeStepper);
      views_.fontSizeStepper->setValue(static_cast<int>(std::lround(fontSize)));
    }
  } else {
    setPart(Part::fontSize, false);
  }

  const bool letters = tool == AnnotationTool::text || tool == AnnotationTool::step;
  views_.sizeLabel->setText(letters ? editorText("Font Size") : editorText("Stroke"));
  const QStringList letterTitles{editorText("Small"), editorText("Medium"), editorText("Large")};
  for (const StrokeSize each : allCases<StrokeSize>()) {
    const int index = static_cast<int>(rawValue(each));
    views_.sizeControl->setSegmentTitle(index, letters ? letterTitles[index] : title(each));
  }

  const auto shows = [&](Part which) {
    switch (which) {
      case Part::fill: return tool && AnnotationTools::supportsFill(*tool);
      case Part::arrow: return tool == AnnotationTool::arrow;
      case Part::textStyle: return tool == AnnotationTool::text;
      case Part::step: return tool == AnnotationTool::step;
      case Part::mosaic: return tool == AnnotationTool::mosaic && !selected;
      case Part::strength: return tool == AnnotationTool::mosaic || tool == AnnotationTool::blur;
      case Part::spotlight: return tool == AnnotationTool::spotlight;
      default: return false;
    }
  };
  for (const Part which : {Part::fill, Part::arrow, Part::textStyle, Part::step, Part::mosaic, Part::strength,
                           Part::spotlight}) {
    if (setPart(which, shows(which))) views_.segments.at(which)->setSelectedSegment(annotateSegmentOf(which, selected, canvas_));
  }
  if (setPart(Part::snap, tool == AnnotationTool::highlighter && !selected)) {
    const QSignalBlocker quiet(views_.snapCheckbox);
    views_.snapCheckbox->setChecked(canvas_.snapsHighlighterToText());
  }
  setPart(Part::actions, selected.has_value());
  if (setPart(Part::crop, cropping)) refreshCropControls();

  refreshLayers();
}

QColor EditorAnnotatePane::subjectColor() const {
  if (const std::optional<AnnotationItem> selected = canvas_.selectedItem()) return selected->color.toQColor();
  return canvas_.color();
}

namespace {

int annotateSegmentOf(EditorAnnotatePane::Part part, const std::optional<AnnotationItem>& selected,
                      const ProjectCanvasView& canvas) {
  using Part = EditorAnnotatePane::Part;
  switch (part) {
    case Part::fill: return static_cast<int>(rawValue(selected ? selected->fill : canvas.fill()));
    case Part::arrow: return static_cast<int>(rawValue(selected ? selected->arrowStyle : canvas.arrowStyle()));
    case Part::textStyle: return static_cast<int>(rawValue(selected ? selected->textStyle : canvas.textStyle()));
    case Part::step: return static_cast<int>(rawValue(selected ? selected->stepStyle : canvas.stepStyle()));
    case Part::mosaic: return static_cast<int>(rawValue(canvas.mosaicShape()));
    case Part::strength: return static_cast<int>(rawValue(selected ? selected->strength : canvas.strength()));
    case Part::spotlight: return static_cast<int>(rawValue(selected ? selected->spotlightShape : canvas.spotlightShape()));
    default: return -1;
  }
}

}  // namespace
}  // namespace pictavo
