#include "editor/window/panes/annotate_pane.h"

#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editor_text.h"
#include "editor/window/panes/layers_table.h"
#include "annotate/image_layer.h"
#include "capture/store/capture_work.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"

#include <QFileDialog>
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
  QWidget* owner = window();
  if (!owner || owner == this) return;
  auto* panel = new QFileDialog(owner, editorText("Choose images to add over the capture."));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setObjectName(QStringLiteral("editor.addImage.panel"));
  panel->setFileMode(QFileDialog::ExistingFiles);
  panel->setMimeTypeFilters({QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
                             QStringLiteral("image/webp"), QStringLiteral("image/tiff"), QStringLiteral("image/bmp"),
                             QStringLiteral("image/heic")});
  panel->setWindowModality(Qt::WindowModal);
  const QPointer self(this);
  connect(panel, &QFileDialog::filesSelected, this, [self](const QStringList& files) {
    if (self) self->addImageFiles(files);
  });
  panel->open();
}

void EditorAnnotatePane::addImageFiles(const QStringList& files) {
  std::vector<std::filesystem::path> chosen;
  for (const QString& file : files.mid(0, 8)) chosen.emplace_back(file.toStdString());
  const QPointer self(this);
  // Files of up to 64 MiB each are read and decoded off the interface thread.
  CaptureWork::perform<std::vector<QByteArray>>(
      editorText("Adding images…"), 0, true,
      [chosen] {
        std::vector<QByteArray> pictures;
        for (const auto& file : chosen) {
          if (auto picture = ImageLayer::readFile(file)) pictures.push_back(std::move(*picture));
        }
        return pictures;
      },
      [self](std::vector<QByteArray> pictures) {
        if (!self) return;
        if (!self->canvas_.addImage(pictures)) {
          Toast::show(editorText("The image couldn't be added"), std::nullopt, QStringLiteral("exclamationmark.triangle"));
        }
        self->refresh();
      });
}

void EditorAnnotatePane::captureImageChosen() {
  if (onCaptureImage) onCaptureImage();
}

}  // namespace pictavo
