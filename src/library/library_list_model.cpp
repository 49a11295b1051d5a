#include "library/library_list_model.h"

#include "capture/store/capture_kind.h"
#include "foundation/format/format.h"
#include "foundation/raw_value.h"

namespace pictavo {

using LVC = LibraryViewController;

LibraryListModel::LibraryListModel(QObject* parent) : QAbstractTableModel(parent) {}

void LibraryListModel::setRows(const Rows* rows, LVC::Sort sort, const std::set<QUuid>* pinned) {
  beginResetModel();
  rows_ = rows;
  sort_ = sort;
  pinned_ = pinned;
  endResetModel();
}

const CaptureEntry* LibraryListModel::entry(int row) const {
  if (!rows_ || row < 0 || row >= int(rows_->size())) return nullptr;
  const auto* e = std::get_if<const CaptureEntry*>(&(*rows_)[row]);
  return e ? *e : nullptr;
}

bool LibraryListModel::isHeader(int row) const {
  return rows_ && row >= 0 && row < int(rows_->size()) && std::holds_alternative<LVC::Header>((*rows_)[row]);
}

QString LibraryListModel::headerTitle(int row) const {
  return isHeader(row) ? std::get<LVC::Header>((*rows_)[row]).title : QString();
}

QString LibraryListModel::text(const CaptureEntry& entry, LVC::ListColumn column) const {
  switch (column) {
    case LVC::ListColumn::name: return entry.title;
    case LVC::ListColumn::type: return title(entry.kind.value_or(CaptureKind::area));
    case LVC::ListColumn::size: return Format::pixelSize(entry.pixelWidth, entry.pixelHeight);
    case LVC::ListColumn::file: return entry.byteCount ? Format::bytes(*entry.byteCount) : QStringLiteral("–");
    case LVC::ListColumn::time:
      return sort_ == LVC::Sort::newest || sort_ == LVC::Sort::oldest ? Format::time(entry.createdAt)
                                                                       : Format::dateTime(entry.createdAt);
  }
  return {};
}

int LibraryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !rows_ ? 0 : int(rows_->size());
}

int LibraryListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(allCases<LVC::ListColumn>().size());
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole))
    return {};
  if (isHeader(index.row()))
    return index.column() == 0 && role != Qt::ToolTipRole ? QVariant(headerTitle(index.row())) : QVariant();
  const auto e = entry(index.row());
  if (!e) return {};
  const LVC::ListColumn column = allCases<LVC::ListColumn>()[index.column()];
  if (role == Qt::ToolTipRole) {
    if (column != LVC::ListColumn::name) return {};
    return Format::pixelSize(e->pixelWidth, e->pixelHeight) + QStringLiteral(" · ") + Format::dateTime(e->createdAt);
  }
  return text(*e, column);
}

QVariant LibraryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
  return LVC::title(allCases<LVC::ListColumn>()[section]);
}

Qt::ItemFlags LibraryListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Day headers are never selectable.
  if (isHeader(index.row())) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

}  // namespace pictavo
