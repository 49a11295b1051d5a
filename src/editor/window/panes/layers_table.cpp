#include "editor/window/panes/layers_table.h"

#include "annotate/annotation_tool.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>
#include <charconv>

namespace pictavo {
namespace {

constexpr int layerRowHeight = 30;

// One row: glyph or symbol, title and colour dot; the selection a soft rounded band.
class LayerCellDelegate final : public QStyledItemDelegate {
 public:
  LayerCellDelegate(const LayersModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    if (row < 0 || row >= int(model_.rows().size())) return;
    const AnnotationItem& item = model_.rows()[std::size_t(row)];
    const bool selected = model_.isSelected(row);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = option.rect;
    if (option.state & QStyle::State_Selected) {
      QPainterPath band;
      band.addRoundedRect(bounds, 6, 6);
      painter->fillPath(band, QColor(Theme::accentSoft()));
    }
    const QColor tint = selected ? QColor(Theme::accentText()) : QColor(Theme::textSecondary());
    const QRectF box(bounds.left() + 8, bounds.center().y() - 9, 18, 18);
    if (item.tool == AnnotationTool::step || item.tool == AnnotationTool::text) {
      painter->setFont(Theme::font(12, Theme::FontWeight::bold));
      painter->setPen(tint);
      painter->drawText(box, Qt::AlignCenter, item.tool == AnnotationTool::text ? QStringLiteral("T") : item.stepLabel());
    } else if (const auto symbol = symbolImage(AnnotationTools::symbolName(item.tool), 12, Theme::FontWeight::medium)) {
      const QSizeF size = symbol->size();
      const double scale = std::min({1.0, box.width() / std::max(size.width(), 1.0), box.height() / std::max(size.height(), 1.0)});
      const QSizeF shown = size * scale;
      const QImage image = symbol->rendered(tint, painter->device()->devicePixelRatioF());
      painter->drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), image);
    }
    const QRectF dot(bounds.right() - 10 - 10, bounds.center().y() - 5, 10, 10);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AnnotationTools::usesColor(item.tool) ? item.color.toQColor() : QColor(Theme::separatorStrong()));
    painter->drawEllipse(dot);
    const QRectF name(box.right() + 10, bounds.top(), dot.left() - 10 - box.right() - 10, bounds.height());
    painter->setFont(Theme::font(12, selected ? Theme::FontWeight::semibold : Theme::FontWeight::regular));
    painter->setPen(selected ? QColor(Theme::accentText()) : QColor(Theme::textPrimary()));
    painter->drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(item.layerTitle(), Qt::ElideRight, int(name.width())));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, layerRowHeight}; }

 private:
  const LayersModel& model_;
};

}  // namespace

void LayersModel::setRows(std::vector<AnnotationItem> rows, std::optional<QUuid> selected) {
  // The same layers in the same order keep their indexes, so a press that is becoming a drag survives.
  const bool sameLayers = std::equal(rows.begin(), rows.end(), rows_.begin(), rows_.end(),
                                     [](const AnnotationItem& a, const AnnotationItem& b) { return a.id == b.id; });
  if (sameLayers) {
    rows_ = std::move(rows);
    selected_ = selected;
    if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0));
    return;
  }
  beginResetModel();
  rows_ = std::move(rows);
  selected_ = selected;
  endResetModel();
}

bool LayersModel::isSelected(int row) const {
  return selected_ && row >= 0 && row < int(rows_.size()) && rows_[std::size_t(row)].id == *selected_;
}

int LayersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int LayersModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant LayersModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const AnnotationItem& item = rows_[std::size_t(index.row())];
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return item.layerTitle();
  return {};
}

Qt::ItemFlags LayersModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

EditorLayersTable::EditorLayersTable(QWidget* parent) : QTableView(parent), model_(new LayersModel(this)) {
  useThemedScrollBars(this);
  setModel(model_);
  setItemDelegate(new LayerCellDelegate(*model_, this));
  horizontalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows 30 high with 2 between them.
  verticalHeader()->setDefaultSectionSize(layerRowHeight + 2);
  setShowGrid(false);
  setFrameShape(QFrame::NoFrame);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setAttribute(Qt::WA_TranslucentBackground);
  setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  setAccessibleName(QStringLiteral("Layers"));
}

int EditorLayersTable::dropRowAt(QPoint position) const {
  const QModelIndex index = indexAt(position);
  if (!index.isValid()) return position.y() < 0 ? 0 : model_->rowCount();
  // Only the lowest edge of a row proposes the gap below it; the rest of the row is "above".
  const QRect rect = visualRect(index);
  const int margin = std::clamp(int(rect.height() / 5.5), 2, 12);
  return position.y() >= rect.bottom() - margin ? index.row() + 1 : index.row();
}

QMimeData* EditorLayersTable::mimeDataForRow(int row) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(dragType), QByteArray::number(row));
  return data;
}

void EditorLayersTable::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
    if (onDelete) onDelete();
    return;
  }
  QTableView::keyPressEvent(event);
}

void EditorLayersTable::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // A click below the rows clears the selection.
  if (!index.isValid()) {
    pressedRow_ = -1;
    clearSelection();
    return;
  }
  pressedRow_ = event->button() == Qt::LeftButton ? index.row() : -1;
  pressedAt_ = event->position().toPoint();
  QTableView::mousePressEvent(event);
}

void EditorLayersTable::mouseMoveEvent(QMouseEvent* event) {
  // The drag starts here rather than in the item view: selecting the row refreshes the pane under the press.
  if (pressedRow_ >= 0 && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
    const int row = pressedRow_;
    pressedRow_ = -1;
    if (row < model_->rowCount()) {
      auto* drag = new QDrag(this);
      drag->setMimeData(mimeDataForRow(row));
      drag->exec(Qt::MoveAction);
    }
    return;
  }
  if (pressedRow_ >= 0) return;
  QTableView::mouseMoveEvent(event);
}

void EditorLayersTable::mouseReleaseEvent(QMouseEvent* event) {
  pressedRow_ = -1;
  QTableView::mouseReleaseEvent(event);
}

void EditorLayersTable::startDrag(Qt::DropActions) {
  const QModelIndexList chosen = selectionModel()->selectedRows();
  if (chosen.isEmpty()) return;
  const int row = chosen.first().row();
  auto* drag = new QDrag(this);
  drag->setMimeData(mimeDataForRow(row));
  drag->exec(Qt::MoveAction);
}

void EditorLayersTable::dragEnterEvent(QDragEnterEvent* event) {
  if (validateDrop && validateDrop(event->mimeData(), event->source())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void EditorLayersTable::dragMoveEvent(QDragMoveEvent* event) {
  if (validateDrop && validateDrop(event->mimeData(), event->source())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void EditorLayersTable::dropEvent(QDropEvent* event) {
  if (!validateDrop || !validateDrop(event->mimeData(), event->source()) || !acceptDrop) return event->ignore();
  const bool taken = acceptDrop(event->mimeData(), dropRowAt(event->position().toPoint()));
  if (!taken) return event->ignore();
  // The move is done here; the drag's source must not remove anything.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

std::optional<int> parseLayerRow(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  if (text.isEmpty() || QString::fromLatin1(bytes) != text) return std::nullopt;
  const char* begin = bytes.constData();
  const char* end = begin + bytes.size();
  if (*begin == '+') ++begin;
  // from_chars takes a "-" but not a "+", and neither may stand alone or twice.
  if (begin == end || (begin != bytes.constData() && *begin == '-')) return std::nullopt;
  int value = 0;
  const auto [last, error] = std::from_chars(begin, end, value, 10);
  if (error != std::errc() || last != end) return std::nullopt;
  return value;
}

std::optional<int> layerDrawingIndex(int from, int to, int count) {
  if (from < 0 || from >= count) return std::nullopt;
  const int last = count - 1;
  if (from < to) --to;
  to = std::clamp(to, 0, last);
  return last - to;
}

}  // namespace pictavo
