#pragma once

#include "library/library_item_keys.h"
#include "library/library_view_controller.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QTableView>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QMenu;
class QMimeData;

namespace pictavo {

class LibraryListModel;

// The History list: a table whose day-header rows span every column and are never selected, with a painted
// floating header for the day in view, sort indicators on its header, and type-select in the name column.
class LibraryTableView : public QTableView, public LibraryItemKeys {
  Q_OBJECT

 public:
  using SortDescriptor = LibraryViewController::SortDescriptor;

  explicit LibraryTableView(QWidget* parent = nullptr);
  ~LibraryTableView() override;

  std::function<QMenu*()> menuProvider;
  std::function<bool(int row)> isSelectableRow;
  bool togglesOnClick = false;

  // The user changed the selection (rows in ascending order).
  std::function<void(const std::vector<int>&)> selectionDidChange;
  // A header click asked for this descriptor.
  std::function<void(const SortDescriptor&)> sortDescriptorChanged;
  std::function<void(int row)> openClickedRow;
  std::function<std::unique_ptr<QMimeData>(const std::vector<int>& rows)> pasteboardWriter;
  std::function<std::filesystem::path(const QUuid&)> thumbnailPath;

  LibraryListModel* listModel() const { return model_; }
  void reloadData(const std::vector<LibraryViewController::ListRow>* rows, LibraryViewController::Sort sort,
                  const std::set<QUuid>* pinned);
  // Selects exactly these rows without reporting it.
  void setSelectedRows(const std::vector<int>& rows);
  std::vector<int> selectedRows() const;
  void scrollToRow(int row);
  bool showsCheckMarks() const { return showsCheckMarks_; }
  void setShowsCheckMarks(bool shows);
  // The indicator of the current sort; none hides it.
  void setSortIndicatorFor(const std::optional<SortDescriptor>& descriptor);
  const std::optional<SortDescriptor>& sortIndicator() const { return indicator_; }
  // What a click on a column's header asks for: its prototype, or the other direction of the current key;
  // none for columns that do not sort.
  static std::optional<SortDescriptor> descriptorForClick(const std::optional<SortDescriptor>& current,
                                                          LibraryViewController::ListColumn column);
  // The day header floating over the first visible rows, if any.
  std::optional<int> floatingHeaderRow() const;
  void keyboardSearch(const QString& search) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void startDrag(Qt::DropActions supportedActions) override;
  virtual void beginDrag(std::unique_ptr<QMimeData> data);

 private:
  friend class LibraryListDelegate;
  QImage thumbnailFor(const CaptureEntry& entry, int row);
  void moveSelection(int step, bool extend);
  bool selectable(int row) const;

  LibraryListModel* model_;
  bool showsCheckMarks_ = false;
  bool updatingSelection_ = false;
  std::optional<SortDescriptor> indicator_;
  QHash<QUuid, QImage> thumbnails_;
  QString typed_;
  QElapsedTimer typedTimer_;
};

}  // namespace pictavo
