#pragma once

#include "library/library_grid_layout.h"
#include "library/library_item_keys.h"
#include "library/library_view_controller.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <map>
#include <vector>

class QMenu;
class QMimeData;

namespace pictavo {

class LibraryItem;

// The History grid: a virtualised scroll area in which only the tiles in view exist (reused as the view
// scrolls) and the day headers are painted. It keeps the selection as capture ids and reports changes the
// user makes; keys, clicks, the context menu and drags follow the page's hooks.
class LibraryCollectionView : public QAbstractScrollArea, public LibraryItemKeys {
  Q_OBJECT

 public:
  using Path = LibraryGridLayout::Path;
  using Sections = std::vector<LibraryViewController::Section>;

  explicit LibraryCollectionView(QWidget* parent = nullptr);
  ~LibraryCollectionView() override;

  std::function<QMenu*()> menuProvider;
  std::function<void()> onSelectAll;
  // Selecting mode: a plain click toggles one tile.
  bool togglesOnClick = false;

  // Fills a tile for a capture (the page wires its hooks and starts its thumbnail).
  std::function<void(LibraryItem*, const CaptureEntry&)> configureItem;
  // The user changed the selection.
  std::function<void(const std::set<QUuid>&)> selectionDidChange;
  // What dragging these captures carries; none offers nothing.
  std::function<std::unique_ptr<QMimeData>(const std::vector<QUuid>&)> pasteboardWriter;

  // The sections and each capture's place in them (`LibraryViewController::positions`) stay owned by the
  // caller and must outlive the next reload.
  void setSections(const Sections* sections, const QHash<QUuid, int>* positions);
  void reloadData();
  const LibraryGridLayout& gridLayout() const { return layout_; }
  std::optional<CaptureEntry> entry(Path path) const;

  const std::set<QUuid>& selection() const { return selection_; }
  // Replaces the selection without reporting it.
  void setSelection(const std::set<QUuid>& ids);
  void selectAll();
  void scrollToItem(const QUuid& id);
  void setShowsCheckMarks(bool shows);

  // Tiles that exist now (those in view).
  QList<LibraryItem*> visibleItems() const;
  LibraryItem* itemFor(const QUuid& id) const;
  // Tiles made since the view was created: bounded by what fits on screen, never by the history's size.
  int itemsMade() const { return itemsMade_; }
  // The tile's rectangle in viewport coordinates.
  QRect visualRect(const QUuid& id) const;
  // The titled day headers in view, for screen readers: where each is (viewport coordinates) and what it says.
  std::vector<int> headersInView() const;
  QRect headerRect(int section) const;
  QString headerLabel(int section) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  // Runs a drag; tests replace it.
  virtual void beginDrag(std::unique_ptr<QMimeData> data, const QPixmap& picture);

 private:
  void relayout();
  void updateScrollRange();
  void placeItems();
  void recycle(LibraryItem* item);
  LibraryItem* dequeueItem();
  void applySelection();
  void changeSelection(std::set<QUuid> ids);
  std::optional<Path> pathAt(QPoint viewportPoint) const;
  std::optional<QUuid> idAt(Path path) const;
  // The capture's place in the sections taken as one sequence; -1 when not shown.
  int flatIndex(const QUuid& id) const;
  void moveSelection(std::optional<Path> to, bool extend);
  std::optional<Path> firstSelectedPath() const;
  std::optional<Path> lastSelectedPath() const;
  void selectRange(int fromFlat, int toFlat, bool add);

  const Sections* sections_ = nullptr;
  const QHash<QUuid, int>* positions_ = nullptr;
  LibraryGridLayout layout_;
  bool refill_ = false;  // the next placing configures the tiles it keeps again
  std::map<QUuid, LibraryItem*> visible_;
  std::vector<LibraryItem*> pool_;
  std::set<QUuid> selection_;
  std::optional<int> anchor_;
  bool showsCheckMarks_ = false;
  std::optional<QPoint> pressPoint_;
  std::optional<QUuid> pressedID_;
  int itemsMade_ = 0;
  double lastWidth_ = -1;
};

}  // namespace pictavo
