#include "library/library_grid_layout.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

LibraryGridLayout::ItemSize LibraryGridLayout::itemSize(double contentWidth) {
  double available = contentWidth - 2 * sideInset;
  int least = 1;
  if (available < 100) {
    available = 100;
  } else if (available >= 214) {
    least = 2;
  }
  const int columns = std::max(least, int((available + itemSpacing) / 164));
  const int width = int(std::floor((available - itemSpacing * (columns - 1)) / columns)) - 1;
  const int height = int(std::round((width - 6) * 0.75)) + 49;
  return {columns, QSize(width, height)};
}

void LibraryGridLayout::update(std::vector<Section> sections, double contentWidth) {
  width_ = contentWidth;
  size_ = itemSize(contentWidth);
  const int columns = size_.columns;
  const double available = std::max(100.0, contentWidth - 2 * sideInset);
  // Full rows spread their spare room between the tiles, as a flow layout justifies them.
  gap_ = columns > 1 ? std::max<double>(itemSpacing, (available - columns * size_.size.width()) / (columns - 1))
                     : itemSpacing;
  sections_.clear();
  firstIndex_.clear();
  int y = 0;
  total_ = 0;
  for (const Section& shape : sections) {
    Placed placed{shape, y, 0, (shape.count + columns - 1) / columns};
    placed.itemsTop = y + headerHeight(shape.hasTitle) + sectionTop;
    const int rowsHeight = placed.rows > 0 ? placed.rows * size_.size.height() + (placed.rows - 1) * lineSpacing : 0;
    y = placed.itemsTop + rowsHeight + sectionBottom;
    firstIndex_.push_back(total_);
    total_ += shape.count;
    sections_.push_back(placed);
  }
  contentHeight_ = y;
}

int LibraryGridLayout::columnX(int column) const { return int(std::lround(sideInset + column * (size_.size.width() + gap_))); }

QRect LibraryGridLayout::headerRect(int section) const {
  if (section < 0 || section >= sectionCount()) return {};
  const Placed& placed = sections_[section];
  return QRect(0, placed.top, int(width_), headerHeight(placed.shape.hasTitle));
}

QRect LibraryGridLayout::itemRect(Path path) const {
  if (path.section < 0 || path.section >= sectionCount()) return {};
  const Placed& placed = sections_[path.section];
  if (path.item < 0 || path.item >= placed.shape.count) return {};
  const int row = path.item / size_.columns;
  const int column = path.item % size_.columns;
  return QRect(columnX(column), placed.itemsTop + row * (size_.size.height() + lineSpacing), size_.size.width(),
               size_.size.height());
}

std::optional<LibraryGridLayout::Path> LibraryGridLayout::pathAt(QPoint point) const {
  for (int s = 0; s < sectionCount(); ++s) {
    const Placed& placed = sections_[s];
    if (point.y() < placed.itemsTop) continue;
    const int row = (point.y() - placed.itemsTop) / (size_.size.height() + lineSpacing);
    if (row >= placed.rows) continue;
    for (int column = 0; column < size_.columns; ++column) {
      const Path path{s, row * size_.columns + column};
      if (path.item < placed.shape.count && itemRect(path).contains(point)) return path;
    }
  }
  return std::nullopt;
}

std::vector<LibraryGridLayout::Path> LibraryGridLayout::pathsIn(const QRect& area) const {
  std::vector<Path> paths;
  const int rowStep = size_.size.height() + lineSpacing;
  for (int s = 0; s < sectionCount(); ++s) {
    const Placed& placed = sections_[s];
    const int bottom = placed.itemsTop + placed.rows * rowStep;
    if (bottom < area.top() || placed.itemsTop > area.bottom()) continue;
    const int firstRow = std::max(0, (area.top() - placed.itemsTop) / rowStep);
    const int lastRow = std::min(placed.rows - 1, (area.bottom() - placed.itemsTop) / rowStep);
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = 0; column < size_.columns; ++column) {
        const int item = row * size_.columns + column;
        if (item < placed.shape.count && itemRect({s, item}).intersects(area)) paths.push_back({s, item});
      }
    }
  }
  return paths;
}

std::vector<int> LibraryGridLayout::headersIn(const QRect& area) const {
  std::vector<int> found;
  // Sections lie top to bottom: start at the last one that begins above the area.
  const auto after = std::upper_bound(sections_.begin(), sections_.end(), area.top(),
                                      [](int y, const Placed& placed) { return y < placed.top; });
  for (int s = std::max(0, int(after - sections_.begin()) - 1); s < sectionCount(); ++s) {
    const QRect header = headerRect(s);
    if (header.top() > area.bottom()) break;
    if (header.intersects(area)) found.push_back(s);
  }
  return found;
}

std::optional<LibraryGridLayout::Path> LibraryGridLayout::pathFor(int flatIndex) const {
  if (flatIndex < 0 || flatIndex >= total_) return std::nullopt;
  const auto next = std::upper_bound(firstIndex_.begin(), firstIndex_.end(), flatIndex);
  // Empty sections share a first index with the next one; the last of those holds the item.
  const int section = int(next - firstIndex_.begin()) - 1;
  return Path{section, flatIndex - firstIndex_[section]};
}

std::optional<LibraryGridLayout::Path> LibraryGridLayout::verticalNeighbour(Path path, int rows) const {
  const int column = path.item % size_.columns;
  int section = path.section;
  int row = path.item / size_.columns + rows;
  while (section >= 0 && section < sectionCount()) {
    const int sectionRows = sections_[section].rows;
    if (row < 0) {
      if (--section < 0) return std::nullopt;
      row += sections_[section].rows;
      continue;
    }
    if (row >= sectionRows) {
      row -= sectionRows;
      if (++section >= sectionCount()) return std::nullopt;
      continue;
    }
    const int item = std::min(row * size_.columns + column, sections_[section].shape.count - 1);
    return Path{section, item};
  }
  return std::nullopt;
}

}  // namespace pictavo
