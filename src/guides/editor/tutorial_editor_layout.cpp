#include "guides/editor/tutorial_editor_window.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"
#include "guides/editor/tutorial_step_canvas.h"
#include "guides/editor/tutorial_step_list.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pictavo {
namespace {

QWidget* pane(const ThemeColor& fill, int edges = 0) { return new TutorialPaneView(fill, edges); }

Label* sectionTitle(const char* text) {
  return makeLabel(L10n::localized(QString::fromUtf8(text)), 12, Theme::textSecondary());
}

}  // namespace

void TutorialEditorWindow::build() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QWidget* header = pane(Theme::fillSubtle(), TutorialPaneView::bottom);
  header->setFixedHeight(56);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 0, 16, 0);
  headerRow->setSpacing(8);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(1);
  titleField_ = new ThemedLineEdit;
  titleField_->setObjectName(QStringLiteral("tutorial.title"));
  titleField_->setFrame(false);
  titleField_->setFont(Theme::font(14, Theme::FontWeight::bold));
  titleField_->setPlaceholderText(L10n::localized(QStringLiteral("Guide name")));
  titleField_->setAccessibleName(L10n::localized(QStringLiteral("Guide name")));
  titleField_->setFixedWidth(320);
  titleField_->setMaxLength(int(TutorialDocument::maxTitleLength));
  connect(titleField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    openTyping();
    guide_.title = text;
    setWindowTitle(shownTitle(guide_));
    markChanged();
  });
  subtitle_ = makeLabel(QString(), 12, Theme::textSecondary());
  subtitle_->setObjectName(QStringLiteral("tutorial.status"));
  titles->addWidget(titleField_);
  titles->addWidget(subtitle_);
  headerRow->addLayout(titles);
  headerRow->addStretch(1);
  undoButton_ = new SymbolButton(QStringLiteral("arrow.uturn.backward"), L10n::localized(QStringLiteral("Undo")),
                                 SymbolButton::Style::toolbar, 28);
  undoButton_->setObjectName(QStringLiteral("tutorial.undo"));
  connect(undoButton_, &QAbstractButton::clicked, this, [this] { undo(); });
  redoButton_ = new SymbolButton(QStringLiteral("arrow.uturn.forward"), L10n::localized(QStringLiteral("Redo")),
                                 SymbolButton::Style::toolbar, 28);
  redoButton_->setObjectName(QStringLiteral("tutorial.redo"));
  connect(redoButton_, &QAbstractButton::clicked, this, [this] { redo(); });
  headerRow->addWidget(undoButton_);
  headerRow->addWidget(redoButton_);
  headerRow->addSpacing(8);
  exportButton_ = new OBButton(L10n::localized(QStringLiteral("Export")), OBButton::Style::primary, OBButton::Size::regular,
                               QStringLiteral("square.and.arrow.up"));
  exportButton_->setObjectName(QStringLiteral("tutorial.export"));
  connect(exportButton_, &QAbstractButton::clicked, this, [this] { chooseExport(); });
  continueButton_ = new OBButton(L10n::localized(QStringLiteral("Continue Recording")), OBButton::Style::secondary,
                                 OBButton::Size::regular, QStringLiteral("record.circle"));
  continueButton_->setObjectName(QStringLiteral("tutorial.continue"));
  connect(continueButton_, &QAbstractButton::clicked, this, [this] { continueRecording(); });
  headerRow->addWidget(continueButton_);
  redactButton_ = new OBButton(L10n::localized(QStringLiteral("Redact")), OBButton::Style::secondary,
                               OBButton::Size::regular, QStringLiteral("eye.slash"));
  redactButton_->setObjectName(QStringLiteral("tutorial.redact"));
  connect(redactButton_, &QAbstractButton::clicked, this, [this] { toggleRedact(); });
  headerRow->addWidget(redactButton_);
  headerRow->addWidget(exportButton_);
  column->addWidget(header);

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  column->addLayout(body, 1);

  QWidget* steps = pane(Theme::fillSubtle(), TutorialPaneView::right);
  steps->setFixedWidth(260);
  auto* stepsColumn = new QVBoxLayout(steps);
  stepsColumn->setContentsMargins(10, 12, 10, 10);
  stepsColumn->setSpacing(6);
  auto* heading = new QHBoxLayout;
  heading->setContentsMargins(6, 0, 6, 0);
  heading->setSpacing(8);
  heading->addWidget(makeLabel(L10n::localized(QStringLiteral("Steps")), 12, Theme::textSecondary(), 1, false,
                               Theme::FontWeight::bold));
  heading->addStretch(1);
  heading->addWidget(makeLabel(L10n::localized(QStringLiteral("Drag to reorder")), 12, Theme::textSecondary()));
  stepsColumn->addLayout(heading);
  emptyList_ = makeLabel(L10n::localized(QStringLiteral("No steps")), 12, Theme::textSecondary());
  stepsColumn->addWidget(emptyList_);
  list_ = new QListWidget;
  useThemedScrollBars(list_);
  list_->setObjectName(QStringLiteral("tutorial.steps"));
  list_->setAccessibleName(L10n::localized(QStringLiteral("Steps")));
  list_->setFrameShape(QFrame::NoFrame);
  // A clear list on the pane's fill, its text in the theme's colour, light or dark.
  QPalette listPalette = list_->palette();
  listPalette.setColor(QPalette::Base, Qt::transparent);
  listPalette.setColor(QPalette::Text, Theme::textPrimary().resolve());
  list_->setPalette(listPalette);
  list_->viewport()->setAutoFillBackground(false);
  list_->setItemDelegate(new TutorialStepRowDelegate(list_));
  list_->setUniformItemSizes(true);
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setDefaultDropAction(Qt::MoveAction);
  // The list only proposes the move; the guide makes it, with its undo step, and the list is rebuilt.
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
            if (refreshing_) return;
            // After the drop has finished with the list's items.
            QMetaObject::invokeMethod(this, [this, from, to] {
              if (!reorder(from, to)) refreshAll();
            }, Qt::QueuedConnection);
          });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = list_->indexAt(at);
    if (!index.isValid()) return;
    if (std::unique_ptr<QMenu> menu = stepMenu(index.row())) menu->exec(list_->viewport()->mapToGlobal(at));
  });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!refreshing_ && row >= 0 && row != selected_) selectStep(row);
  });
  stepsColumn->addWidget(list_, 1);
  body->addWidget(steps);

  QWidget* middle = pane(Theme::sunkenBackground());
  auto* middleColumn = new QVBoxLayout(middle);
  middleColumn->setContentsMargins(20, 16, 20, 8);
  middleColumn->setSpacing(10);
  auto* bar = new QHBoxLayout;
  bar->setSpacing(8);
  previous_ = new OBButton(L10n::localized(QStringLiteral("Previous")), OBButton::Style::secondary, OBButton::Size::small,
                           QStringLiteral("chevron.left"));
  position_ = makeLabel(QString(), 12, Theme::textSecondary());
  position_->setFont(Theme::monoFont(12));
  position_->setObjectName(QStringLiteral("tutorial.position"));
  next_ = new OBButton(L10n::localized(QStringLiteral("Next")), OBButton::Style::secondary, OBButton::Size::small,
                       QStringLiteral("chevron.right"));
  editScreenshot_ = new OBButton(L10n::localized(QStringLiteral("Edit Screenshot")), OBButton::Style::secondary,
                                 OBButton::Size::small);
  editScreenshot_->setObjectName(QStringLiteral("tutorial.editScreenshot"));
  merge_ = new OBButton(L10n::localized(QStringLiteral("Merge with Next")), OBButton::Style::secondary, OBButton::Size::small);
  delete_ = new OBButton(L10n::localized(QStringLiteral("Delete")), OBButton::Style::danger, OBButton::Size::small);
  previous_->setObjectName(QStringLiteral("tutorial.previous"));
  next_->setObjectName(QStringLiteral("tutorial.next"));
  merge_->setObjectName(QStringLiteral("tutorial.merge"));
  delete_->setObjectName(QStringLiteral("tutorial.delete"));
  connect(previous_, &QAbstractButton::clicked, this, [this] { selectStep(selected_ - 1); });
  connect(next_, &QAbstractButton::clicked, this, [this] { selectStep(selected_ + 1); });
  connect(editScreenshot_, &QAbstractButton::clicked, this, [this] { editScreenshot(); });
  connect(merge_, &QAbstractButton::clicked, this, [this] { mergeSelectedWithNext(); });
  connect(delete_, &QAbstractButton::clicked, this, [this] { deleteSelected(); });
  for (QWidget* widget : {static_cast<QWidget*>(previous_), static_cast<QWidget*>(position_), static_cast<QWidget*>(next_)})
    bar->addWidget(widget);
  bar->addStretch(1);
  bar->addWidget(editScreenshot_);
  bar->addWidget(merge_);
  bar->addWidget(delete_);
  middleColumn->addLayout(bar);
  canvas_ = new TutorialStepCanvas;
  canvas_->onCommit = [this](const TutorialStep& step) { commitCanvas(step); };
  canvas_->onNavigate = [this](int offset) { selectStep(selected_ + offset); };
  canvas_->onModeChange = [this](TutorialStepCanvas::Mode) { refreshModeButtons(); };
  emptyCanvas_ = new EmptyStateView(QStringLiteral("list.number"), L10n::localized(QStringLiteral("This guide has no steps")),
                                    L10n::localized(QStringLiteral("Continue recording to add steps.")));
  middleColumn->addWidget(canvas_, 1);
  middleColumn->addWidget(emptyCanvas_, 1);
  body->addWidget(middle, 1);

  QWidget* inspector = pane(Theme::controlSurface(), TutorialPaneView::left);
  inspector->setFixedWidth(300);
  auto* fields = new QVBoxLayout(inspector);
  fields->setContentsMargins(20, 18, 20, 18);
  fields->setSpacing(6);
  fields->addWidget(sectionTitle("Step title"));
  stepTitle_ = new ThemedLineEdit;
  stepTitle_->setObjectName(QStringLiteral("tutorial.stepTitle"));
  stepTitle_->setAccessibleName(L10n::localized(QStringLiteral("Step title")));
  stepTitle_->setMaxLength(int(TutorialDocument::maxTitleLength));
  connect(stepTitle_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (guide_.steps.empty()) return;
    openTyping();
    guide_.steps[std::size_t(selected_)].title = text;
    if (QListWidgetItem* item = list_->item(selected_)) {
      item->setText(singleLine(text));
      item->setData(Qt::AccessibleTextRole, L10n::localized(QStringLiteral("Step %d: %@"), {qint64(selected_ + 1), text}));
    }
    markChanged();
  });
  fields->addWidget(stepTitle_);
  fields->addSpacing(10);
  fields->addWidget(sectionTitle("Notes"));
  notes_ = new ThemedPlainTextEdit;
  notes_->setObjectName(QStringLiteral("tutorial.notes"));
  notes_->setAccessibleName(L10n::localized(QStringLiteral("Notes")));
  notes_->setFixedHeight(140);
  connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
    if (refreshing_ || guide_.steps.empty()) return;
    openTyping();
    QString text = notes_->toPlainText();
    if (text.size() > TutorialStep::maxNoteLength) {
      // A paste past what a step can show keeps its beginning.
      text = TutorialStep::bounded(text, TutorialStep::maxNoteLength);
      refreshing_ = true;
      notes_->setPlainText(text);
      notes_->moveCursor(QTextCursor::End);
      refreshing_ = false;
    }
    guide_.steps[std::size_t(selected_)].note = text;
    markChanged();
  });
  fields->addWidget(notes_);
  fields->addSpacing(10);
  fields->addWidget(sectionTitle("App"));
  appValue_ = makeLabel(QString(), 12, Theme::textPrimary(), 2);
  fields->addWidget(appValue_);
  fields->addWidget(sectionTitle("Click"));
  clickValue_ = makeLabel(QString(), 12, Theme::textPrimary());
  clickValue_->setFont(Theme::monoFont(12));
  fields->addWidget(clickValue_);
  fields->addWidget(sectionTitle("Time"));
  timeValue_ = makeLabel(QString(), 12, Theme::textPrimary());
  timeValue_->setObjectName(QStringLiteral("tutorial.time"));
  fields->addWidget(timeValue_);
  fields->addSpacing(18);
  fields->addWidget(sectionTitle("Click marker"));
  auto* markerRow = new QHBoxLayout;
  markerRow->setSpacing(8);
  const auto& palette = TutorialStyle::markerColors();
  for (int i = 0; i < int(palette.size()); ++i) {
    auto* swatch = new SwatchButton(palette[std::size_t(i)].color, palette[std::size_t(i)].name, 22);
    swatch->setObjectName(QStringLiteral("tutorial.marker.%1").arg(i));
    swatch->setToolTip(palette[std::size_t(i)].name);
    connect(swatch, &QAbstractButton::clicked, this, [this, i] { chooseMarkerColor(i); });
    swatches_.push_back(swatch);
    markerRow->addWidget(swatch);
  }
  markerRow->addStretch(1);
  moveMarkerButton_ = new OBButton(L10n::localized(QStringLiteral("Move Marker")), OBButton::Style::secondary,
                                   OBButton::Size::small);
  moveMarkerButton_->setObjectName(QStringLiteral("tutorial.moveMarker"));
  connect(moveMarkerButton_, &QAbstractButton::clicked, this, [this] { moveMarker(); });
  markerRow->addWidget(moveMarkerButton_);
  fields->addLayout(markerRow);
  fields->addSpacing(18);
  fields->addWidget(sectionTitle("Redactions"));
  auto* redactionRow = new QHBoxLayout;
  redactionRow->setSpacing(8);
  redactionCount_ = makeLabel(QString(), 12, Theme::textSecondary());
  redactionCount_->setObjectName(QStringLiteral("tutorial.redactionCount"));
  redactionRow->addWidget(redactionCount_);
  redactionRow->addStretch(1);
  removeRedactions_ = new OBButton(L10n::localized(QStringLiteral("Remove All")), OBButton::Style::link, OBButton::Size::small);
  removeRedactions_->setObjectName(QStringLiteral("tutorial.removeRedactions"));
  connect(removeRedactions_, &QAbstractButton::clicked, this, [this] { removeAllRedactions(); });
  redactionRow->addWidget(removeRedactions_);
  fields->addLayout(redactionRow);
  fields->addStretch(1);
  body->addWidget(inspector);

  // The text fields keep no undo of their own: typing is undone with the guide's snapshots.
  notes_->setUndoRedoEnabled(false);
  // The undo keys and the list's keys are taken for the whole window before any widget sees them, whichever
  // widget a click left the focus on.
  qApp->installEventFilter(this);
}

}  // namespace pictavo
