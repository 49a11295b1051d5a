#pragma once

#include "library/library_view_controller.h"

#include <QAbstractTableModel>

#include <set>

namespace pictavo {

// The list's rows as a table: day headers span every column, capture rows fill the five columns.
class LibraryListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using Rows = std::vector<LibraryViewController::ListRow>;
  static constexpr int headerRowHeight = 32;
  static constexpr int entryRowHeight = 48;

  explicit LibraryListModel(QObject* parent = nullptr);

  // The rows stay owned by the caller.
  void setRows(const Rows* rows, LibraryViewController::Sort sort, const std::set<QUuid>* pinned);
  const Rows* rows() const { return rows_; }
  // The row's capture, read in place (cells paint from it); null for a header or outside the rows.
  const CaptureEntry* entry(int row) const;
  bool isHeader(int row) const;
  QString headerTitle(int row) const;
  bool isPinned(const QUuid& id) const { return pinned_ && pinned_->contains(id); }
  // The text a text column shows for a capture.
  QString text(const CaptureEntry& entry, LibraryViewController::ListColumn column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const Rows* rows_ = nullptr;
  const std::set<QUuid>* pinned_ = nullptr;
  LibraryViewController::Sort sort_ = LibraryViewController::Sort::newest;
};

}  // namespace pictavo
