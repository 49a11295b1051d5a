#pragma once

#include "annotate/annotation_item.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace pictavo {

// The rows of the layers table: the annotations top-most first, and which one the canvas has selected.
class LayersModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void setRows(std::vector<AnnotationItem> rows, std::optional<QUuid> selected);
  const std::vector<AnnotationItem>& rows() const { return rows_; }
  bool isSelected(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<AnnotationItem> rows_;
  std::optional<QUuid> selected_;
};

// The annotate pane's layers list. A row is dragged only within this table, as the layer type carrying its
// row index; the Delete keys delete the selected annotation.
class EditorLayersTable final : public QTableView {
 public:
  static constexpr const char* dragType = "com.tessarine.quensor.layer";

  explicit EditorLayersTable(QWidget* parent = nullptr);

  LayersModel& layers() const { return *model_; }

  std::function<void()> onDelete;
  // The pane's answers to a drop: whether it may drop at all, and taking the drop above `row`.
  std::function<bool(const QMimeData*, QObject* source)> validateDrop;
  std::function<bool(const QMimeData*, int row)> acceptDrop;

  // The row a drop at `position` lands above: on a row counts as above it.
  int dropRowAt(QPoint position) const;
  // The drag payload of a row.
  static QMimeData* mimeDataForRow(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  LayersModel* model_;
  // The row pressed and where, until the press becomes a drag or ends.
  int pressedRow_ = -1;
  QPoint pressedAt_;
};

// The row-index text of a layer drag: an optional sign and decimal digits only, within int.
std::optional<int> parseLayerRow(const QString& text);
// Where a row dragged from `from` and dropped above `to` goes in the drawing order (display order is the
// drawing order reversed); none when `from` is not a row.
std::optional<int> layerDrawingIndex(int from, int to, int count);

}  // namespace pictavo
