#include "library/library_collection_view.h"

#include "capture/delivery/quick_drag.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"
#include "library/library_accessibility.h"
#include "library/library_item.h"
#include "library/library_section_header.h"
#include "mainui/action_menu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineF>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

// Tiles a little above and below the visible area exist too, so slow scrolling shows no empty frames.
constexpr int gridOverscan = 200;

}  // namespace

LibraryCollectionView::LibraryCollectionView(QWidget* parent) : QAbstractScrollArea(parent) {
  installLibraryAccessibility();
  useThemedScrollBars(this);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(false);
  viewport()->setMouseTracking(false);
  verticalScrollBar()->setSingleStep(40);
  setObjectName(QStringLiteral("library.grid"));
  setAccessibleName(L10n::localized(QStringLiteral("Captures")));
}

LibraryCollectionView::~LibraryCollectionView() = default;

void LibraryCollectionView::setSections(const Sections* sections, const QHash<QUuid, int>* positions) {
  sections_ = sections;
  positions_ = sections ? positions : nullptr;
  reloadData();
}

int LibraryCollectionView::flatIndex(const QUuid& id) const { return positions_ ? positions_->value(id, -1) : -1; }

void LibraryCollectionView::reloadData() {
  std::vector<LibraryGridLayout::Section> shapes;
  if (sections_)
    for (const auto& section : *sections_) shapes.push_back({!section.title.isEmpty(), int(section.entries.size())});
  layout_.update(std::move(shapes), viewport()->width());
  lastWidth_ = viewport()->width();
  anchor_.reset();
  // Tiles are filled again for what the sections hold now; the owner leaves a tile whose capture looks the same.
  if (!sections_) {
    for (auto& [id, item] : visible_) recycle(item);
    visible_.clear();
  }
  refill_ = true;
  std::erase_if(selection_, [&](const QUuid& id) { return flatIndex(id) < 0; });
  updateScrollRange();
  placeItems();
  applySelection();
  viewport()->update();
}

std::optional<CaptureEntry> LibraryCollectionView::entry(Path path) const {
  if (!sections_ || path.section < 0 || path.section >= int(sections_->size())) return std::nullopt;
  const auto& entries = (*sections_)[path.section].entries;
  if (path.item < 0 || path.item >= int(entries.size())) return std::nullopt;
  return *entries[path.item];
}

std::optional<QUuid> LibraryCollectionView::idAt(Path path) const {
  if (!sections_ || path.section < 0 || path.section >= int(sections_->size())) return std::nullopt;
  const auto& entries = (*sections_)[path.section].entries;
  if (path.item < 0 || path.item >= int(entries.size())) return std::nullopt;
  return entries[path.item]->id;
}

void LibraryCollectionView::relayout() {
  if (std::abs(viewport()->width() - lastWidth_) <= 0.5) return;
  // Keep the first visible capture in place while the width changes.
  reloadData();
}

void LibraryCollectionView::updateScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  bar->setRange(0, std::max(0, layout_.contentHeight() - viewport()->height()));
}

void LibraryCollectionView::recycle(LibraryItem* item) {
  item->prepareForReuse();
  item->hide();
  pool_.push_back(item);
}

LibraryItem* LibraryCollectionView::dequeueItem() {
  if (!pool_.empty()) {
    LibraryItem* item = pool_.back();
    pool_.pop_back();
    return item;
  }
  ++itemsMade_;
  auto* item = new LibraryItem(viewport());
  return item;
}

void LibraryCollectionView::placeItems() {
  if (!sections_) return;
  const int top = verticalScrollBar()->value();
  const QRect area(0, top - gridOverscan, viewport()->width(), viewport()->height() + 2 * gridOverscan);
  const auto paths = layout_.pathsIn(area);
  std::map<QUuid, LibraryItem*> wanted;
  std::vector<std::pair<Path, const CaptureEntry*>> missing;
  for (const Path& path : paths) {
    const CaptureEntry& e = *(*sections_)[path.section].entries[path.item];
    if (auto found = visible_.find(e.id); found != visible_.end()) {
      if (refill_ && configureItem) configureItem(found->second, e);
      wanted.emplace(e.id, found->second);
      visible_.erase(found);
    } else {
      missing.emplace_back(path, &e);
    }
  }
  for (auto& [id, item] : visible_) recycle(item);
  visible_ = std::move(wanted);
  refill_ = false;
  for (const auto& [path, e] : missing) {
    LibraryItem* item = dequeueItem();
    // Sized first: the tile asks for its thumbnail at the size it draws it.
    item->setGeometry(layout_.itemRect(path).translated(0, -top));
    if (configureItem) configureItem(item, *e);
    item->setShowsCheckMark(showsCheckMarks_);
    item->setSelected(selection_.contains(e->id));
    visible_.emplace(e->id, item);
  }
  for (const Path& path : paths) {
    const QUuid id = (*sections_)[path.section].entries[path.item]->id;
    LibraryItem* item = visible_.at(id);
    item->setGeometry(layout_.itemRect(path).translated(0, -top));
    item->show();
  }
}

void LibraryCollectionView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  if (!sections_) return;
  const int top = verticalScrollBar()->value();
  const Appearance appearance = effectiveAppearance(this);
  for (int s : layout_.headersIn(event->rect().translated(0, top))) {
    const auto& section = (*sections_)[s];
    LibrarySectionHeader::paint(painter, layout_.headerRect(s).translated(0, -top), section.title,
                                int(section.entries.size()), appearance, LibraryGridLayout::sideInset + 3);
  }
}

std::vector<int> LibraryCollectionView::headersInView() const {
  std::vector<int> titled;
  if (!sections_) return titled;
  for (int s : layout_.headersIn(viewport()->rect().translated(0, verticalScrollBar()->value())))
    if (!(*sections_)[s].title.isEmpty()) titled.push_back(s);
  return titled;
}

QRect LibraryCollectionView::headerRect(int section) const {
  return layout_.headerRect(section).translated(0, -verticalScrollBar()->value());
}

QString LibraryCollectionView::headerLabel(int section) const {
  if (!sections_ || section < 0 || section >= int(sections_->size())) return {};
  const auto& shown = (*sections_)[section];
  return LibrarySectionHeader::accessibilityLabel(shown.title, int(shown.entries.size()));
}

void LibraryCollectionView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
  updateScrollRange();
  placeItems();
}

void LibraryCollectionView::scrollContentsBy(int, int) {
  placeItems();
  viewport()->update();
}

QList<LibraryItem*> LibraryCollectionView::visibleItems() const {
  QList<LibraryItem*> items;
  for (const auto& [id, item] : visible_) items.append(item);
  return items;
}

LibraryItem* LibraryCollectionView::itemFor(const QUuid& id) const {
  const auto found = visible_.find(id);
  return found == visible_.end() ? nullptr : found->second;
}

QRect LibraryCollectionView::visualRect(const QUuid& id) const {
  const int flat = flatIndex(id);
  if (flat < 0) return {};
  return layout_.itemRect(*layout_.pathFor(flat)).translated(0, -verticalScrollBar()->value());
}

void LibraryCollectionView::setSelection(const std::set<QUuid>& ids) {
  selection_.clear();
  for (const QUuid& id : ids)
    if (flatIndex(id) >= 0) selection_.insert(id);
  applySelection();
}

void LibraryCollectionView::applySelection() {
  for (const auto& [id, item] : visible_) item->setSelected(selection_.contains(id));
}

void LibraryCollectionView::changeSelection(std::set<QUuid> ids) {
  if (ids == selection_) return;
  selection_ = std::move(ids);
  applySelection();
  if (selectionDidChange) selectionDidChange(selection_);
}

void LibraryCollectionView::selectAll() {
  std::set<QUuid> all;
  if (sections_)
    for (const auto& section : *sections_)
      for (const CaptureEntry* e : section.entries) all.insert(e->id);
  changeSelection(std::move(all));
  if (onSelectAll) onSelectAll();
}

void LibraryCollectionView::scrollToItem(const QUuid& id) {
  const int flat = flatIndex(id);
  if (flat < 0) return;
  const QRect rect = layout_.itemRect(*layout_.pathFor(flat));
  QScrollBar* bar = verticalScrollBar();
  const int top = bar->value();
  if (rect.top() < top) {
    bar->setValue(rect.top() - LibraryGridLayout::sectionTop);
  } else if (rect.bottom() > top + viewport()->height()) {
    bar->setValue(rect.bottom() - viewport()->height() + LibraryGridLayout::sectionBottom);
  }
}

void LibraryCollectionView::setShowsCheckMarks(bool shows) {
  showsCheckMarks_ = shows;
  for (const auto& [id, item] : visible_) item->setShowsCheckMark(shows);
}

std::optional<LibraryCollectionView::Path> LibraryCollectionView::pathAt(QPoint viewportPoint) const {
  return layout_.pathAt(viewportPoint + QPoint(0, verticalScrollBar()->value()));
}

std::optional<LibraryCollectionView::Path> LibraryCollectionView::firstSelectedPath() const {
  std::optional<int> best;
  for (const QUuid& id : selection_) {
    const int flat = flatIndex(id);
    if (flat >= 0 && (!best || flat < *best)) best = flat;
  }
  return best ? layout_.pathFor(*best) : std::nullopt;
}

std::optional<LibraryCollectionView::Path> LibraryCollectionView::lastSelectedPath() const {
  std::optional<int> best;
  for (const QUuid& id : selection_) {
    const int flat = flatIndex(id);
    if (flat >= 0 && (!best || flat > *best)) best = flat;
  }
  return best ? layout_.pathFor(*best) : std::nullopt;
}

void LibraryCollectionView::selectRange(int fromFlat, int toFlat, bool add) {
  std::set<QUuid> ids = add ? selection_ : std::set<QUuid>{};
  for (int flat = std::min(fromFlat, toFlat); flat <= std::max(fromFlat, toFlat); ++flat)
    if (const auto id = idAt(*layout_.pathFor(flat))) ids.insert(*id);
  changeSelection(std::move(ids));
}

void LibraryCollectionView::moveSelection(std::optional<Path> to, bool extend) {
  if (!to) return;
  const auto id = idAt(*to);
  if (!id) return;
  const int flat = layout_.flatIndex(*to);
  if (extend && anchor_) {
    selectRange(*anchor_, flat, false);
  } else {
    anchor_ = flat;
    changeSelection({*id});
  }
  scrollToItem(*id);
}

void LibraryCollectionView::keyPressEvent(QKeyEvent* event) {
  if (answerItemKey(*event)) return;
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool extend = modifiers & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_A:
      if (modifiers == Qt::ControlModifier) {
        selectAll();
        return;
      }
      break;
    case Qt::Key_Right:
    case Qt::Key_Left: {
      const auto from = event->key() == Qt::Key_Right ? lastSelectedPath() : firstSelectedPath();
      const int step = event->key() == Qt::Key_Right ? 1 : -1;
      const int flat = from ? layout_.flatIndex(*from) + step : (step > 0 ? 0 : layout_.itemCount() - 1);
      moveSelection(layout_.pathFor(flat), extend);
      return;
    }
    case Qt::Key_Down:
    case Qt::Key_Up: {
      const bool down = event->key() == Qt::Key_Down;
      const auto from = down ? lastSelectedPath() : firstSelectedPath();
      moveSelection(from ? layout_.verticalNeighbour(*from, down ? 1 : -1)
                         : layout_.pathFor(down ? 0 : layout_.itemCount() - 1),
                    extend);
      return;
    }
    default: break;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void LibraryCollectionView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const auto path = pathAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton) return;
  pressPoint_ = event->position().toPoint();
  pressedID_.reset();
  if (!path) {
    if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) changeSelection({});
    return;
  }
  const QUuid id = *idAt(*path);
  pressedID_ = id;
  const int flat = layout_.flatIndex(*path);
  const auto modifiers = event->modifiers();
  if (modifiers & Qt::ShiftModifier && anchor_) {
    selectRange(*anchor_, flat, modifiers & Qt::ControlModifier);
    return;
  }
  anchor_ = flat;
  if (modifiers & Qt::ControlModifier || togglesOnClick) {
    std::set<QUuid> ids = selection_;
    if (!ids.erase(id)) ids.insert(id);
    changeSelection(std::move(ids));
    return;
  }
  // A press on a selected tile keeps the selection, so several captures can be dragged together.
  if (!selection_.contains(id)) changeSelection({id});
}

void LibraryCollectionView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressPoint_ || !pressedID_ || !(event->buttons() & Qt::LeftButton)) return;
  if (QLineF(*pressPoint_, event->position()).length() <= 4) return;
  pressPoint_.reset();
  if (!pasteboardWriter) return;
  std::vector<QUuid> ids;
  if (selection_.contains(*pressedID_)) {
    std::vector<std::pair<int, QUuid>> ordered;
    for (const QUuid& id : selection_) ordered.emplace_back(flatIndex(id), id);
    std::sort(ordered.begin(), ordered.end());
    for (const auto& [flat, id] : ordered) ids.push_back(id);
  } else {
    ids.push_back(*pressedID_);
  }
  auto data = pasteboardWriter(ids);
  if (!data) return;
  QPixmap picture;
  if (LibraryItem* item = itemFor(*pressedID_)) picture = QPixmap::fromImage(item->thumb()->image());
  if (!picture.isNull()) picture = picture.scaled(QSize(120, 90), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  beginDrag(std::move(data), picture);
}

void LibraryCollectionView::mouseReleaseEvent(QMouseEvent* event) {
  const auto path = pathAt(event->position().toPoint());
  // A plain click on one of several selected tiles leaves that tile alone selected.
  if (pressPoint_ && pressedID_ && path && idAt(*path) == pressedID_ && !togglesOnClick &&
      !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && selection_.size() > 1)
    changeSelection({*pressedID_});
  pressPoint_.reset();
  pressedID_.reset();
}

void LibraryCollectionView::mouseDoubleClickEvent(QMouseEvent* event) {
  const auto path = pathAt(event->position().toPoint());
  if (!path || event->button() != Qt::LeftButton) return;
  if (LibraryItem* item = itemFor(*idAt(*path)); item && item->onOpen) item->onOpen();
}

void LibraryCollectionView::contextMenuEvent(QContextMenuEvent* event) {
  const auto path = pathAt(event->pos());
  if (!path) return;
  const QUuid id = *idAt(*path);
  if (!selection_.contains(id)) {
    std::set<QUuid> ids = togglesOnClick ? selection_ : std::set<QUuid>{};
    ids.insert(id);
    changeSelection(std::move(ids));
  }
  QMenu* menu = menuProvider ? menuProvider() : nullptr;
  if (!menu) return;
  MainUI::popUpMenu(menu, this, event->globalPos());
}

void LibraryCollectionView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void LibraryCollectionView::beginDrag(std::unique_ptr<QMimeData> data, const QPixmap& picture) {
  QuickDrag::drag(this, std::move(data), picture);
}

}  // namespace pictavo
