#include "editor/window/panes/annotate_pane.h"

#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editor_text.h"
#include "editor/window/panes/layers_table.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

namespace pictavo {

QWidget* EditorAnnotatePane::buildLayersSection(QVBoxLayout* pane) {
  views_.addImage = new SymbolButton(QStringLiteral("photo.badge.plus"), editorText("Add Image…"), SymbolButton::Style::toolbar, 24);
  views_.addImage->setToolTip(editorText("Add Image…"));
  views_.addImage->setAccessibleName(editorText("Add Image…"));
  views_.addImage->setObjectName(QStringLiteral("editor.layers.addImage"));
  connect(views_.addImage, &QAbstractButton::clicked, this, [this] { showAddImageMenu(); });

  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 14, 16, 0);
  headerRow->setSpacing(8);
  headerRow->addWidget(makeLabel(editorText("Layers"), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::bold));
  headerRow->addStretch(1);
  headerRow->addWidget(makeLabel(editorText("Drag to reorder"), 12, Theme::textSecondary()));
  headerRow->addWidget(views_.addImage);
  pane->addWidget(header);

  auto* table = new EditorLayersTable;
  views_.table = table;
  table->setObjectName(QStringLiteral("editor.layers"));
  table->setAccessibleName(editorText("Layers"));
  QPointer<EditorAnnotatePane> self(this);
  table->onDelete = [self] {
    if (self) self->deleteSelection();
  };
  table->validateDrop = [self](const QMimeData* data, QObject* source) {
    return self && source == self->views_.table && data &&
           data->hasFormat(QString::fromLatin1(EditorLayersTable::dragType));
  };
  table->acceptDrop = [self](const QMimeData* data, int row) {
    if (!self || !data || !data->hasFormat(QString::fromLatin1(EditorLayersTable::dragType))) return false;
    const std::optional<int> from =
        parseLayerRow(QString::fromUtf8(data->data(QString::fromLatin1(EditorLayersTable::dragType))));
    if (!from) return false;
    self->moveLayer(*from, row);
    return true;
  };
  connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { tableSelectionChanged(); });

  views_.emptyLayers = makeLabel(editorText("No annotations yet. Choose a tool above and drag on the screenshot."), 12,
                                 Theme::textSecondary(), 3);
  views_.emptyLayers->setPreferredMaxLayoutWidth(260);
  views_.emptyLayers->setObjectName(QStringLiteral("editor.layers.empty"));

  // The hint lies over the empty table.
  auto* holder = new QWidget;
  auto* grid = new QGridLayout(holder);
  grid->setContentsMargins(8, 6, 8, 8);
  grid->addWidget(table, 0, 0);
  auto* hint = new QWidget;
  auto* hintColumn = new QVBoxLayout(hint);
  hintColumn->setContentsMargins(8, 4, 8, 0);
  hintColumn->addWidget(views_.emptyLayers);
  hintColumn->addStretch(1);
  hint->setAttribute(Qt::WA_TransparentForMouseEvents);
  grid->addWidget(hint, 0, 0);
  pane->addWidget(holder, 1);
  return holder;
}

void EditorAnnotatePane::refreshLayers() {
  const std::vector<AnnotationItem>& annotations = canvas_.document().annotations;
  rows_.assign(annotations.rbegin(), annotations.rend());
  const std::optional<QUuid> selected = canvas_.selectedID();
  updatingSelection_ = true;
  EditorLayersTable* table = views_.table;
  table->layers().setRows(rows_, selected);
  table->clearSelection();
  if (selected) {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
      if (rows_[row].id != *selected) continue;
      table->selectRow(int(row));
      table->scrollTo(table->model()->index(int(row), 0));
      break;
    }
  }
  updatingSelection_ = false;
  views_.emptyLayers->setVisible(rows_.empty());
}

void EditorAnnotatePane::tableSelectionChanged() {
  if (updatingSelection_) return;
  const QModelIndexList chosen = views_.table->selectionModel()->selectedRows();
  const int row = chosen.isEmpty() ? -1 : chosen.first().row();
  if (row >= 0 && row < int(rows_.size())) canvas_.select(rows_[std::size_t(row)].id);
  else canvas_.select(std::nullopt);
  refresh();
}

void EditorAnnotatePane::moveLayer(int from, int to) {
  const std::optional<int> index = layerDrawingIndex(from, to, int(rows_.size()));
  if (!index) return;
  canvas_.moveItem(rows_[std::size_t(from)].id, *index);
  refresh();
}

QMenu* EditorAnnotatePane::showAddImageMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* add = menu->addAction(editorText("Add Image…"), this, [this] { addImageChosen(); });
  add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  QAction* capture = menu->addAction(editorText("Insert Screenshot"), this, [this] { captureImageChosen(); });
  capture->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
  menu->popup(views_.addImage->mapToGlobal(QPoint(0, views_.addImage->height())));
  return menu;
}

void EditorAnnotatePane::addImageChosen() {
  if (onAddImage) onAddImage();
}

void EditorAnnotatePane::captureImageChosen() {
  if (onCaptureImage) onCaptureImage();
}

}  // namespace pictavo
