#include "editor/window/project_editor_controller.h"

#include "editor/window/editor_colors.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "editor/window/editor_drag_handle.h"
#include "editor/window/editor_info_pane.h"
#include "foundation/widgets/buttons/editor_pill_button.h"
#include "editor/window/editor_scroll_view.h"
#include "editor/window/editor_status.h"
#include "editor/window/editor_tab_button.h"
#include "editor/window/editor_window.h"
#include "editor/window/not_available_pane.h"
#include "editor/window/panes/annotate_pane.h"
#include "editor/window/editing_canvas.h"
#include "editor/window/panes/editor_beautify_pane.h"
#include "foundation/actions/key_combo.h"
#include "editor/window/editor_hooks.h"
#include "editor/window/editor_text.h"
#include "foundation/l10n/l10n.h"
#include "foundation/raw_value.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/buttons/themed_flat_button.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pictavo {
namespace {

SymbolButton* toolbarButton(const QString& symbol, const QString& label, const QString& id, int side = 30) {
  auto* button = new SymbolButton(symbol, label, SymbolButton::Style::toolbar, side);
  button->setToolTip(label);
  button->setObjectName(id);
  button->setAnimatesStates(true);
  return button;
}

QWidget* toolSeparator() {
  auto* holder = new QWidget;
  holder->setFixedSize(7, 28);
  CardView* line = makePlainCard(Theme::separator(), holder);
  line->setGeometry(3, 5, 1, 18);
  return holder;
}

CardView* dot(const QString& tooltip = {}) {
  auto* card = new CardView(EditorColors::unsaved(), std::nullopt, 3.5);
  card->setFixedSize(7, 7);
  if (!tooltip.isEmpty()) card->setToolTip(tooltip);
  return card;
}

CardView* line(bool horizontal) {
  CardView* card = makePlainCard(Theme::separator());
  if (horizontal) card->setFixedHeight(1);
  else card->setFixedWidth(1);
  return card;
}

QString toolCaseName(AnnotationTool tool) {
  static const char* const names[] = {"rectangle", "ellipse", "arrow", "brush", "mosaic", "text",
                                      "step", "highlighter", "blur", "spotlight", "line", "image"};
  return QString::fromLatin1(names[static_cast<int>(tool)]);
}

QString command(std::uint32_t keyCode, std::uint32_t more = 0) {
  return EditorStatus::keyText(keyCode, KeyCombo::command | more);
}

}  // namespace

void ProjectEditorController::buildLayout() {
  auto* content = new CardView(Theme::controlSurface(), std::nullopt, 0);
  auto* outer = new QVBoxLayout(window_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  views_.topBar = buildTopBar();
  NoticeCenter::keepClear(views_.topBar);
  column->addWidget(views_.topBar);
  column->addWidget(line(true));
  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  middle->addWidget(buildCanvasArea(), 1);
  middle->addWidget(line(false));
  middle->addWidget(buildInspector());
  column->addLayout(middle, 1);
  column->addWidget(line(true));
  column->addWidget(buildStatusBar());
}

QWidget* ProjectEditorController::buildTopBar() {
  CardView* bar = makePlainCard(EditorColors::bar());
  bar->setFixedHeight(52);
  auto* row = new QHBoxLayout(bar);
  // The window manager draws the window's buttons in its own frame: a plain margin here.
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(0);

  auto* title = new ThemedLineEdit(document().title);
  views_.titleField = title;
  title->setFrame(false);
  title->setFill(ThemeColor::fixed(Qt::transparent));
  title->setObjectName(QStringLiteral("editor.title"));
  title->setFont(Theme::font(13, Theme::FontWeight::semibold));
  title->setPlaceholderText(editorText("Name this project"));
  title->setAccessibleName(editorText("Name this project"));
  title->setFixedWidth(160);
  title->setReadOnly(bool(writeBack_));
  if (writeBack_) title->setFocusPolicy(Qt::NoFocus);
  QPointer<ProjectEditorController> self(this);
  QObject::connect(title, &QLineEdit::editingFinished, this, [this] {
    if (!views_.titleField->isReadOnly()) commitTitle(views_.titleField->text());
  });
  views_.dirtyDot = dot(editorText("Unsaved changes"));
  auto* titleGroup = new QHBoxLayout;
  titleGroup->setSpacing(6);
  titleGroup->addWidget(title);
  titleGroup->addWidget(views_.dirtyDot);
  row->addLayout(titleGroup);
  row->addSpacing(12);
  row->addStretch(1);

  auto* strip = new CardView(Theme::controlSurface(), Theme::separator(), 9);
  views_.toolStrip = strip;
  strip->setAccessibleName(editorText("Annotation tools"));
  setAccessibleRole(strip, QAccessible::ToolBar);
  auto* tools = new QHBoxLayout(strip);
  tools->setContentsMargins(3, 3, 3, 3);
  tools->setSpacing(2);
  views_.selectButton = toolbarButton(QStringLiteral("cursorarrow"), L10n::localized(QStringLiteral("Select %@"), {"V"}),
                                      QStringLiteral("editor.tool.select"));
  QObject::connect(views_.selectButton, &QAbstractButton::clicked, this, [this] { chooseSelect(); });
  tools->addWidget(views_.selectButton);
  tools->addWidget(toolSeparator());
  for (const AnnotationTool tool : AnnotationTools::toolbarOrder()) {
    SymbolButton* button = toolbarButton(AnnotationTools::symbolName(tool), AnnotationTools::toolTip(tool),
                                         QStringLiteral("editor.tool.") + toolCaseName(tool));
    QObject::connect(button, &QAbstractButton::clicked, this, [this, tool] { chooseTool(tool); });
    views_.toolButtons[static_cast<int>(rawValue(tool))] = button;
    tools->addWidget(button);
  }
  tools->addWidget(toolSeparator());
  views_.cropButton = toolbarButton(QStringLiteral("crop"), L10n::localized(QStringLiteral("Crop %@"), {"C"}),
                                    QStringLiteral("editor.tool.crop"));
  QObject::connect(views_.cropButton, &QAbstractButton::clicked, this, [this] { chooseCrop(); });
  tools->addWidget(views_.cropButton);
  tools->addWidget(toolSeparator());
  // The controller's own toggle, with its warning dot and state for a screen reader; a plain button naming what
  // is missing in a build without spoken labels.
  if (SpokenLabelControl* labels = canvas_->spokenLabels()) {
    views_.speakButton = labels->toggleButton();
  } else {
    SymbolButton* plain = toolbarButton(QStringLiteral("mic"), editorText("Speak After Each Shape"), {});
    QObject::connect(plain, &QAbstractButton::clicked, this, [] {
      if (const auto& missing = EditorHooks::shared().notAvailable) missing(editorText("Spoken labels"));
    });
    views_.speakButton = plain;
  }
  views_.speakButton->setObjectName(QStringLiteral("editor.tool.speak"));
  tools->addWidget(views_.speakButton);
  row->addWidget(strip, 0, Qt::AlignVCenter);

  auto* compare = new QWidget;
  views_.compareControl = compare;
  compare->setObjectName(QStringLiteral("editor.compare"));
  compare->setAccessibleName(editorText("Preview"));
  auto* segments = new QHBoxLayout(compare);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(4);
  auto* group = new QButtonGroup(compare);
  int index = 0;
  for (const char* label : {"Original", "Beautified"}) {
    auto* segment = new EditorPillButton(editorText(label));
    segment->setCheckable(true);
    QObject::connect(segment, &QAbstractButton::toggled, segment, &EditorPillButton::setChosen);
    group->addButton(segment, index++);
    segments->addWidget(segment);
  }
  views_.originalSegment = group->button(0);
  views_.beautifiedSegment = group->button(1);
  views_.beautifiedSegment->setChecked(true);
  QObject::connect(group, &QButtonGroup::idClicked, this, [this](int id) { canvas_->setPreviewsBeautify(id == 1); });
  row->addWidget(compare, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addSpacing(12);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  views_.undoButton = toolbarButton(QStringLiteral("arrow.uturn.backward"),
                                    L10n::localized(QStringLiteral("Undo %@"), {command(6)}),
                                    QStringLiteral("editor.undo"));
  views_.redoButton = toolbarButton(QStringLiteral("arrow.uturn.forward"),
                                    L10n::localized(QStringLiteral("Redo %@"), {command(6, KeyCombo::shift)}),
                                    QStringLiteral("editor.redo"));
  QObject::connect(views_.undoButton, &QAbstractButton::clicked, this, [this] {
    canvas_->undo();
    refreshControls();
  });
  QObject::connect(views_.redoButton, &QAbstractButton::clicked, this, [this] {
    canvas_->redo();
    refreshControls();
  });
  actions->addWidget(views_.undoButton);
  actions->addWidget(views_.redoButton);

  views_.dragHandle = new EditorDragHandle;
  views_.dragHandle->document = [self]() -> std::optional<CaptureDocument> {
    if (!self) return std::nullopt;
    self->canvas_->finishTextEditing();
    return self->document();
  };
  // At most 440 points on its longer side, at the screen's density.
  views_.dragHandle->preview = [self]() -> QImage { return self ? self->canvas_->visibleSnapshot() : QImage(); };
  views_.dragHandle->waitForLabels = [self](std::function<void()> then) {
    return self && !self->isClosed_ && self->canvas_->waitForLabels(std::move(then));
  };
  actions->addWidget(views_.dragHandle);

  views_.copyButton = new OBButton(editorText("Copy"), OBButton::Style::secondary);
  views_.copyButton->setObjectName(QStringLiteral("editor.copy"));
  QObject::connect(views_.copyButton, &QAbstractButton::clicked, this, [this] { requestCopy(); });
  views_.exportButton = new OBButton(editorText("Export"), OBButton::Style::secondary, OBButton::Size::regular,
                                     QStringLiteral("square.and.arrow.up"));
  views_.exportButton->setObjectName(QStringLiteral("editor.export"));
  QObject::connect(views_.exportButton, &QAbstractButton::clicked, this, [this] { showExportMenu(); });
  views_.saveButton = new OBButton(saveTitle_, OBButton::Style::primary);
  views_.saveButton->setObjectName(QStringLiteral("editor.save"));
  views_.saveButton->setToolTip(command(1));
  QObject::connect(views_.saveButton, &QAbstractButton::clicked, this, [this] { requestSave(); });
  actions->addWidget(views_.copyButton);
  actions->addWidget(views_.exportButton);
  actions->addWidget(views_.saveButton);
  row->addLayout(actions);
  return bar;
}

QWidget* ProjectEditorController::buildCanvasArea() {
  auto* area = makePlainCard(Theme::sunkenBackground());
  views_.canvasArea = area;
  auto* fill = new QVBoxLayout(area);
  fill->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new EditorScrollView;
  views_.scroll = scroll;
  fill->addWidget(scroll);
  EditorCanvas* canvas = canvas_.get();
  scroll->setDocumentView(canvas->view(), [canvas](double magnification) { canvas->setMagnification(magnification); });
  scroll->setDocumentSize(canvas->canvasSize());
  scroll->onBoundsChanged = [this] { updateZoomLabel(); };
  scroll->onFrameChanged = [this] {
    if (fitsToWindow_) fitToWindow();
  };
  scroll->onDocumentResized = [this] {
    if (fitsToWindow_) fitToWindow();
  };
  scroll->onLiveMagnifyEnded = [this] { fitsToWindow_ = false; };

  auto* card = new CardView(Theme::controlSurface(), Theme::separator(), 8, area);
  views_.zoomCard = card;
  card->setFixedHeight(30);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(4, 2, 12, 2);
  row->setSpacing(2);
  SymbolButton* out = toolbarButton(QStringLiteral("minus"), editorText("Zoom Out"), QStringLiteral("editor.zoom.out"), 26);
  out->setPointSize(11);
  out->setToolTip(L10n::localized(QStringLiteral("Zoom Out (%@)"), {command(27)}));
  QObject::connect(out, &QAbstractButton::clicked, this, [this] { stepZoomOut(); });
  auto* readOut = new ThemedFlatButton(QStringLiteral("100%"));
  views_.zoomLabel = readOut;
  readOut->setFont(Theme::monoFont(12));
  readOut->setFixedWidth(46);
  readOut->setToolTip(L10n::localized(QStringLiteral("Actual Size (%@)"), {command(29)}));
  readOut->setAccessibleName(editorText("Zoom level"));
  readOut->setObjectName(QStringLiteral("editor.zoom.reset"));
  QObject::connect(readOut, &QAbstractButton::clicked, this, [this] { zoomActualSize(); });
  SymbolButton* in = toolbarButton(QStringLiteral("plus"), editorText("Zoom In"), QStringLiteral("editor.zoom.in"), 26);
  in->setPointSize(11);
  in->setToolTip(L10n::localized(QStringLiteral("Zoom In (%@)"), {QStringLiteral("Ctrl++")}));
  QObject::connect(in, &QAbstractButton::clicked, this, [this] { stepZoomIn(); });
  auto* fit = new OBButton(editorText("Fit"), OBButton::Style::link, OBButton::Size::small);
  fit->setToolTip(L10n::localized(QStringLiteral("Fit to Window (%@)"), {command(25)}));
  fit->setObjectName(QStringLiteral("editor.zoom.fit"));
  QObject::connect(fit, &QAbstractButton::clicked, this, [this] { zoomFit(); });
  row->addWidget(out);
  row->addWidget(readOut);
  row->addWidget(in);
  row->addSpacing(8);
  CardView* divider = makePlainCard(Theme::separator());
  divider->setFixedSize(1, 16);
  row->addWidget(divider);
  row->addSpacing(10);
  row->addWidget(fit);

  // Invisible over the backdrop; over a zoomed picture it keeps the hint readable.
  views_.hintPlate = new CardView(Theme::sunkenBackground(), std::nullopt, 8, area);
  views_.hintLabel = makeLabel(QString(), 12, Theme::textSecondary());
  views_.hintLabel->setParent(area);
  views_.hintLabel->setTextAlignment(Qt::AlignCenter);
  views_.hintLabel->setObjectName(QStringLiteral("editor.hint"));
  area->installEventFilter(this);
  // The canvas sizes itself (crop, turn, background); the scroll view follows.
  canvas->view()->installEventFilter(this);
  return area;
}

bool ProjectEditorController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == views_.canvasArea && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    placeCanvasOverlays();
  }
  if (canvas_ && watched == canvas_->view() && event->type() == QEvent::Resize) {
    views_.scroll->setDocumentSize(canvas_->canvasSize());
  }
  return QObject::eventFilter(watched, event);
}

void ProjectEditorController::placeCanvasOverlays() {
  QWidget* area = views_.canvasArea;
  QWidget* card = views_.zoomCard;
  card->adjustSize();
  card->move(16, area->height() - 16 - card->height());
  card->raise();
  // Centred in the area unless the zoom card pushes it right.
  Label* hint = views_.hintLabel;
  const int width = std::min(hint->sizeHint().width(), std::max(0, area->width() - card->width() - 16 - 12 - 16));
  int x = (area->width() - width) / 2;
  x = std::max(x, card->x() + card->width() + 12);
  hint->setGeometry(x, card->y() + (card->height() - hint->sizeHint().height()) / 2, width, hint->sizeHint().height());
  views_.hintPlate->setGeometry(hint->geometry().adjusted(-8, -4, 8, 4));
  views_.hintPlate->setVisible(!hint->text().isEmpty());
  views_.hintPlate->raise();
  hint->raise();
}

QWidget* ProjectEditorController::buildInspector() {
  auto* column = new CardView(Theme::controlSurface(), std::nullopt, 0);
  views_.inspector = column;
  column->setFixedWidth(300);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  auto* tabGroup = new QWidget(column);
  tabGroup->setAccessibleName(editorText("Inspector"));
  setAccessibleRole(tabGroup, QAccessible::PageTabList);
  auto* tabs = new QHBoxLayout(tabGroup);
  tabs->setContentsMargins(14, 8, 0, 0);
  tabs->setSpacing(4);
  const char* titles[] = {"Annotate", "Beautify", "Info"};
  const char* ids[] = {"editor.tab.annotate", "editor.tab.beautify", "editor.tab.info"};
  for (const EditorInspectorTab tab : allEditorInspectorTabs) {
    const int tag = static_cast<int>(tab);
    auto* button = new EditorTabButton(editorText(titles[tag]));
    button->setObjectName(QString::fromLatin1(ids[tag]));
    QObject::connect(button, &QAbstractButton::clicked, this, [this, tag] { selectTab(editorInspectorTab(tag)); });
    views_.tabButtons.push_back(button);
    tabs->addWidget(button, 0, Qt::AlignBottom);
  }
  tabs->addStretch(1);
  stack->addWidget(tabGroup);
  stack->addWidget(line(true));
  paneHost_ = new QWidget;
  auto* host = new QVBoxLayout(paneHost_);
  host->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(paneHost_, 1);
  // The annotate pane is made with the window; a stand-in canvas has no annotations to show.
  QWidget* annotate = makeAnnotatePane();
  host->addWidget(annotate);
  panes_[EditorInspectorTab::annotate] = annotate;
  return column;
}

QWidget* ProjectEditorController::makeAnnotatePane() {
  auto* editing = dynamic_cast<EditingCanvas*>(canvas_.get());
  if (!editing) {
    auto* missing = new NotAvailablePane(editorText("Annotation styles, colours and layers"));
    missing->setObjectName(QStringLiteral("editor.pane.annotate"));
    return missing;
  }
  auto* annotate = new EditorAnnotatePane(editing->canvas());
  QPointer<ProjectEditorController> self(this);
  annotate->onCaptureImage = [self] {
    if (self && self->window_->onInsertImage) self->window_->onInsertImage(true);
  };
  return annotate;
}

EditorAnnotatePane* ProjectEditorController::annotatePane() const {
  return dynamic_cast<EditorAnnotatePane*>(pane(EditorInspectorTab::annotate));
}

void ProjectEditorController::refreshAnnotatePane() {
  if (inspectorTab_ != EditorInspectorTab::annotate) return;
  if (EditorAnnotatePane* annotate = annotatePane()) annotate->refresh();
}

QWidget* ProjectEditorController::buildStatusBar() {
  CardView* bar = makePlainCard(EditorColors::bar());
  bar->setFixedHeight(32);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(16);
  views_.sizeLabel = makeLabel(QString(), 12, Theme::textSecondary());
  views_.sizeLabel->setFont(Theme::monoFont(12));
  views_.countLabel = makeLabel(QString(), 12, Theme::textSecondary());
  views_.statusDot = dot();
  views_.statusLabel = makeLabel(QString(), 12, Theme::warningText(), 1, false, Theme::FontWeight::semibold);
  auto* status = new QWidget;
  status->setObjectName(QStringLiteral("editor.status"));
  auto* group = new QHBoxLayout(status);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(6);
  group->addWidget(views_.statusDot);
  group->addWidget(views_.statusLabel);
  row->addWidget(views_.sizeLabel);
  row->addWidget(views_.countLabel);
  row->addWidget(status);
  row->addStretch(1);
  row->addWidget(makeLabel(EditorStatus::shortcutHint(), 12, Theme::textSecondary()));
  return bar;
}

QWidget* ProjectEditorController::pane(EditorInspectorTab tab) const {
  const auto found = panes_.find(tab);
  return found == panes_.end() ? nullptr : found->second;
}

EditorInfoPane* ProjectEditorController::infoPane() {
  if (QWidget* made = pane(EditorInspectorTab::info)) return static_cast<EditorInfoPane*>(made);
  auto* info = new EditorInfoPane(*canvas_);
  info->setObjectName(QStringLiteral("editor.pane.info"));
  info->setHistoryCapture(!writeBack_);
  QPointer<ProjectEditorController> self(this);
  info->onRename = [self](const QString& title) {
    if (self) self->commitTitle(title);
  };
  paneHost_->layout()->addWidget(info);
  info->hide();
  panes_[EditorInspectorTab::info] = info;
  return info;
}

void ProjectEditorController::selectTab(EditorInspectorTab tab) {
  if (tab != inspectorTab_) {
    // The column's panes and the top bar's tools change together, in one fade.
    crossFade(views_.inspector, 0.18);
    crossFade(views_.topBar, 0.18);
  }
  inspectorTab_ = tab;
  for (std::size_t tag = 0; tag < views_.tabButtons.size(); ++tag) {
    views_.tabButtons[tag]->setChosen(editorInspectorTab(static_cast<int>(tag)) == tab);
  }
  builtPanes_.insert(tab);
  if (tab == EditorInspectorTab::beautify && !pane(tab)) {
    auto* beautify = new EditorBeautifyPane(*canvas_);
    beautify->setObjectName(QStringLiteral("editor.pane.beautify"));
    paneHost_->layout()->addWidget(beautify);
    panes_[tab] = beautify;
  }
  if (tab == EditorInspectorTab::info) infoPane();
  if (tab == EditorInspectorTab::annotate) refreshAnnotatePane();
  for (const auto& [paneTab, widget] : panes_) widget->setVisible(paneTab == tab);
  const bool beautify = tab == EditorInspectorTab::beautify;
  views_.toolStrip->setVisible(!beautify);
  views_.compareControl->setVisible(beautify);
  if (beautify) {
    canvas_->finishTextEditing();
    canvas_->setCropping(false);
    canvas_->selectNothing();
  } else {
    // Leaving the Beautify tab always returns to the beautified view.
    if (!canvas_->previewsBeautify()) {
      canvas_->setPreviewsBeautify(true);
      views_.beautifiedSegment->setChecked(true);
    }
    if (tab == EditorInspectorTab::info) infoPane()->reloadEntry();
  }
  if (beautify) {
    auto* beautifyPane = static_cast<EditorBeautifyPane*>(pane(tab));
    beautifyPane->refresh();
    beautifyPane->setFocus();
  }
  refreshHint();
}

void ProjectEditorController::refreshControls() {
  const std::optional<AnnotationTool> tool = canvas_->tool();
  const bool cropping = canvas_->isCropping();
  views_.selectButton->setSelectedState(!tool && !cropping);
  views_.cropButton->setSelectedState(cropping);
  for (const auto& [raw, button] : views_.toolButtons) {
    button->setSelectedState(tool && static_cast<int>(rawValue(*tool)) == raw);
  }
  views_.undoButton->setEnabled(canvas_->canUndo());
  views_.redoButton->setEnabled(canvas_->canRedo());
  views_.dirtyDot->setVisible(isDirty());
  if (inspectorTab_ == EditorInspectorTab::beautify) {
    if (QWidget* beautify = pane(EditorInspectorTab::beautify)) static_cast<EditorBeautifyPane*>(beautify)->refresh();
  }
  refreshHint();
}

void ProjectEditorController::canvasTakesKeys() {
  if (!canvas_->isEditingText()) canvas_->view()->setFocus();
}

void ProjectEditorController::chooseSelect() {
  canvas_->setCropping(false);
  canvas_->setTool(std::nullopt);
  canvasTakesKeys();
  refreshControls();
}

void ProjectEditorController::chooseCrop() {
  canvas_->setCropping(!canvas_->isCropping());
  canvasTakesKeys();
  refreshControls();
}

void ProjectEditorController::chooseTool(AnnotationTool tool) {
  canvas_->setTool(tool);
  canvasTakesKeys();
  refreshControls();
}

}  // namespace pictavo
